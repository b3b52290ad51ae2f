// The dialog's window: an SDL window and renderer of its own with Dear ImGui
// drawing the template's controls at their places. Actions taken while a frame
// is drawn are applied after it, so the procedure never changes a control
// that ImGui is still drawing.
#include "platform/dialog.h"

#include "platform/big5.h"
#include "platform/sdl_bridge.h"

#include <fontconfig/fontconfig.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>

// Pixels per dialog unit, from the dialog's face as Windows derived them: a
// quarter of the average width of the 52 letters, an eighth of the height.
static float unit_x = 1.5f, unit_y = 1.625f;

static float pixels_x(int units)
{
    return (float)units * unit_x;
}

static float pixels_y(int units)
{
    return (float)units * unit_y;
}

// Needs a font whose atlas is built, and must run before anything is sized in dialog units. If the
// 52 letters span 312 pixels, the average is 6 and unit_x is 1.5; a 13 pixel face gives a unit_y
// of 13 / 8 = 1.625.
static void measure_dialog_units(ImFont *font)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    ImVec2 size = font->CalcTextSizeA(font->FontSize, 1e9f, 0.0f, letters);
    unit_x = size.x / 52.0f / 4.0f;
    unit_y = font->FontSize / 8.0f;
}

static const float DIALOG_FONT_PIXELS = 13.0f;

enum ActionKind { ACTION_NONE, ACTION_CLICK, ACTION_CHOOSE, ACTION_MOVE, ACTION_RETURN, ACTION_ESCAPE };

// One thing the player did, held until the frame is finished. id is the control's template id, and
// value is a list index or a trackbar position; the other kinds leave value 0, and the keys leave
// both 0.
struct DialogAction {
    ActionKind kind;
    int id;
    int value;
};

// The system's sans-serif face (DejaVu Sans on Debian) through fontconfig;
// without one ImGui keeps its built-in face.
static void load_dialog_font(ImGuiIO &io)
{
    // The configuration returned here belongs to this function, so it is destroyed at the end,
    // after the patterns made with it.
    FcConfig *config = FcInitLoadConfigAndFonts();
    if (!config)
        return;
    FcPattern *pattern = FcNameParse((const FcChar8 *)"sans-serif:style=Book");
    FcPattern *match = nullptr;
    if (pattern) {
        // Fontconfig expects both substitutions before a match: they apply the configured aliases,
        // which turn a generic family into an installed one, and fill in unset properties.
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        match = FcFontMatch(config, pattern, &result);
    }
    FcChar8 *file = nullptr;
    // The file name is owned by match, not copied, so the font has to be loaded before the pattern
    // is destroyed below.
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        ImFontConfig font_config;
        font_config.OversampleH = 2;
        io.Fonts->AddFontFromFileTTF((const char *)file, DIALOG_FONT_PIXELS, &font_config);
    }
    if (match)
        FcPatternDestroy(match);
    if (pattern)
        FcPatternDestroy(pattern);
    FcConfigDestroy(config);
}

// Texts are Big5 on the engine's side; ImGui draws UTF-8.
static void draw_control(const DialogControl &control, DialogAction *action)
{
    const DialogControlTemplate &t = *control.source;
    std::string text = big5_to_utf8(control.text.c_str());
    ImVec2 place(pixels_x(t.x), pixels_y(t.y));
    ImVec2 size(pixels_x(t.width), pixels_y(t.height));
    // Each control is placed by its template position, overriding the flow layout ImGui would
    // otherwise use.
    ImGui::SetCursorPos(place);
    switch (t.kind) {
    case DIALOG_PUSH_BUTTON:
        if (ImGui::Button(text.c_str(), size))
            *action = {ACTION_CLICK, t.id, 0};
        break;
    case DIALOG_DEFAULT_BUTTON: // framed, as the button Return presses
        ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
        if (ImGui::Button(text.c_str(), size))
            *action = {ACTION_CLICK, t.id, 0};
        // Popped whether or not the button was pressed, as ImGui requires pushes and pops to
        // balance.
        ImGui::PopStyleVar();
        break;
    case DIALOG_LABEL:
        // Drawn without format processing, so a percent sign in the text stays a percent sign.
        ImGui::TextUnformatted(text.c_str());
        break;
    case DIALOG_CENTRED_LABEL: {
        float text_width = ImGui::CalcTextSize(text.c_str()).x;
        // A 60 pixel text in a 100 pixel control starts 20 pixels in. A text wider than the
        // control gets a negative offset and overhangs both sides equally: 120 pixels starts at
        // -10.
        ImGui::SetCursorPos(ImVec2(place.x + (size.x - text_width) * 0.5f, place.y));
        ImGui::TextUnformatted(text.c_str());
        break;
    }
    case DIALOG_EDGE_LABEL: {
        // Draw lists and clip rectangles use screen coordinates while SetCursorPos uses window
        // ones, so the frame needs this second origin. The clip cuts a long text off at the frame.
        ImVec2 origin = ImGui::GetCursorScreenPos();
        ImDrawList *draw = ImGui::GetWindowDrawList();
        draw->AddRect(origin, ImVec2(origin.x + size.x, origin.y + size.y), ImGui::GetColorU32(ImGuiCol_Border));
        ImGui::PushClipRect(origin, ImVec2(origin.x + size.x, origin.y + size.y), true);
        ImGui::SetCursorPos(ImVec2(place.x + 2, place.y + 1));
        ImGui::TextUnformatted(text.c_str());
        ImGui::PopClipRect();
        break;
    }
    case DIALOG_RADIO_BUTTON:
        // ImGui only reports the click. click_dialog_control moves the mark within the group, and
        // the next frame shows it.
        if (ImGui::RadioButton(text.c_str(), control.checked != 0))
            *action = {ACTION_CLICK, t.id, 0};
        break;
    case DIALOG_CHECK_BOX: {
        // ImGui flips this local copy, which is then dropped. The stored state is flipped once, by
        // click_dialog_control; writing the copy back as well would undo the click.
        bool checked = control.checked != 0;
        if (ImGui::Checkbox(text.c_str(), &checked))
            *action = {ACTION_CLICK, t.id, 0};
        break;
    }
    case DIALOG_DROP_LIST: {
        // A selection of -1 shows an empty preview and must not be used as an index. The functions
        // that set a selection accept only indexes inside items.
        std::string preview = control.selection >= 0 ? big5_to_utf8(control.items[(size_t)control.selection].c_str()) : "";
        ImGui::SetNextItemWidth(size.x);
        if (ImGui::BeginCombo("##list", preview.c_str())) {
            for (size_t i = 0; i < control.items.size(); i++) {
                // The index keeps two items with the same text apart, since ImGui otherwise
                // derives the identity from the label.
                ImGui::PushID((int)i);
                if (ImGui::Selectable(big5_to_utf8(control.items[i].c_str()).c_str(), (int)i == control.selection))
                    *action = {ACTION_CHOOSE, t.id, (int)i};
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
        break;
    }
    case DIALOG_TRACKBAR: {
        int position = control.position;
        ImGui::SetNextItemWidth(size.x);
        // The empty format hides the number on the slider, and the clamp flag also covers values
        // typed in by hand. A drag reports each changed position, so the procedure can receive
        // many DIALOG_HSCROLL messages for one drag.
        if (ImGui::SliderInt("##track", &position, control.range_min, control.range_max, "",
                             ImGuiSliderFlags_AlwaysClamp))
            *action = {ACTION_MOVE, t.id, position};
        break;
    }
    }
}

// ImGui's lists drawn through SDL_Renderer: the font atlas as one texture,
// each command as clipped geometry.
static SDL_Texture *create_font_texture(SDL_Renderer *renderer)
{
    ImGuiIO &io = ImGui::GetIO();
    unsigned char *pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    SDL_Texture *texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, width, height);
    if (!texture)
        return nullptr;
    // The pitch is in bytes: four per pixel, so a 512 pixel wide atlas has rows of 2048.
    SDL_UpdateTexture(texture, nullptr, pixels, 4 * width);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    io.Fonts->SetTexID((ImTextureID)texture);
    return texture;
}

static void render_draw_data(SDL_Renderer *renderer, ImDrawData *data)
{
    int output_w = 0, output_h = 0;
    SDL_GetRendererOutputSize(renderer, &output_w, &output_h);
    // ImGui lays out in window units and the renderer draws in pixels. A window 300 units wide
    // with a 600 pixel output gives a scale of 2; an empty display size falls back to 1 instead of
    // dividing by zero.
    float scale_x = data->DisplaySize.x > 0 ? (float)output_w / data->DisplaySize.x : 1.0f;
    float scale_y = data->DisplaySize.y > 0 ? (float)output_h / data->DisplaySize.y : 1.0f;
    SDL_RenderSetScale(renderer, scale_x, scale_y);
    for (int n = 0; n < data->CmdListsCount; n++) {
        const ImDrawList *list = data->CmdLists[n];
        const ImDrawVert *vertices = list->VtxBuffer.Data;
        const ImDrawIdx *indices = list->IdxBuffer.Data;
        for (int i = 0; i < list->CmdBuffer.Size; i++) {
            const ImDrawCmd &cmd = list->CmdBuffer[i];
            if (cmd.UserCallback) {
                // ImDrawCallback_ResetRenderState is a marker value, not a function, so it must
                // not be called. Other callbacks run in place of geometry.
                if (cmd.UserCallback != ImDrawCallback_ResetRenderState)
                    cmd.UserCallback(list, &cmd);
                continue;
            }
            // ClipRect holds two corners, SDL wants a corner and a size: (10, 20, 110, 50) at
            // display position 0, 0 becomes x 10, y 20, width 100, height 30.
            SDL_Rect clip = {(int)(cmd.ClipRect.x - data->DisplayPos.x), (int)(cmd.ClipRect.y - data->DisplayPos.y),
                             (int)(cmd.ClipRect.z - cmd.ClipRect.x), (int)(cmd.ClipRect.w - cmd.ClipRect.y)};
            if (clip.w <= 0 || clip.h <= 0)
                continue;
            SDL_RenderSetClipRect(renderer, &clip);
            // A command's indices count from its own VtxOffset, not from the start of the list.
            // Small indices can thus reach into a large vertex buffer, which is what the
            // RendererHasVtxOffset flag in run_dialog promises to ImGui.
            const ImDrawVert *first = vertices + cmd.VtxOffset;
            // Position, colour and texture coordinates are interleaved in ImDrawVert, so all three
            // arrays start inside the first vertex and share its size as stride. The vertex count
            // is what remains after the offset.
            SDL_RenderGeometryRaw(renderer, (SDL_Texture *)cmd.GetTexID(), &first->pos.x, (int)sizeof(ImDrawVert),
                                  (const SDL_Color *)&first->col, (int)sizeof(ImDrawVert), &first->uv.x,
                                  (int)sizeof(ImDrawVert), list->VtxBuffer.Size - (int)cmd.VtxOffset,
                                  indices + cmd.IdxOffset, (int)cmd.ElemCount, (int)sizeof(ImDrawIdx));
        }
    }
    // Clip and scale are renderer state and would otherwise carry over into whatever is drawn
    // next.
    SDL_RenderSetClipRect(renderer, nullptr);
    SDL_RenderSetScale(renderer, 1.0f, 1.0f);
}

static void draw_dialog(PlatformDialog *dialog, SDL_Renderer *renderer, DialogAction *action)
{
    // The backend goes first, because it hands ImGui the display size and the input that NewFrame
    // works with.
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    // The ImGui window covers the whole SDL window from 0, 0, so a template position means the
    // same in both.
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("##dialog", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    for (size_t i = 0; i < dialog->controls.size(); i++) {
        // The index separates controls that share a label, such as every drop list with its fixed
        // "##list".
        ImGui::PushID((int)i);
        draw_control(dialog->controls[i], action);
        ImGui::PopID();
    }
    ImGui::End();
    ImGui::Render();
    SDL_SetRenderDrawColor(renderer, 240, 240, 240, 255);
    SDL_RenderClear(renderer);
    render_draw_data(renderer, ImGui::GetDrawData());
    SDL_RenderPresent(renderer);
}

// The one place where drawn actions and key events reach the dialog's state. The procedure runs
// inside these calls and may end the dialog, so the caller has to check ended afterwards.
static void apply_action(PlatformDialog *dialog, const DialogAction &action)
{
    switch (action.kind) {
    case ACTION_CLICK: click_dialog_control(dialog, action.id); break;
    case ACTION_CHOOSE: choose_dialog_list_item(dialog, action.id, action.value); break;
    case ACTION_MOVE: move_dialog_trackbar(dialog, action.id, action.value); break;
    case ACTION_RETURN: press_dialog_key(dialog, 1); break;
    case ACTION_ESCAPE: press_dialog_key(dialog, 0); break;
    case ACTION_NONE: break;
    }
}

// Return and Escape act like a Windows dialog's; closing the window cancels.
static DialogAction action_of_event(const SDL_Event &event)
{
    // Key repeats are ignored, so holding Return presses the default button once.
    if (event.type == SDL_KEYDOWN && !event.key.repeat) {
        SDL_Scancode key = event.key.keysym.scancode;
        if (key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER)
            return {ACTION_RETURN, 0, 0};
        if (key == SDL_SCANCODE_ESCAPE)
            return {ACTION_ESCAPE, 0, 0};
    }
    if (event.type == SDL_QUIT || (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE))
        return {ACTION_ESCAPE, 0, 0};
    return {ACTION_NONE, 0, 0};
}

// The order of the steps matters: the face gives the dialog unit, the unit gives the window's
// size, and the window's frame is measured before the procedure gets DIALOG_INIT. The calling
// thread stays in here until the procedure calls end_dialog.
int run_dialog(const DialogTemplate *source, DialogProc proc)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return -1;

    // 1. ImGui with its face, which sets the size of a dialog unit; nothing
    // is written to disk.
    IMGUI_CHECKVERSION();
    ImGuiContext *context = ImGui::CreateContext();
    ImGuiIO &io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ImGui::StyleColorsLight();
    ImGui::GetStyle().FramePadding = ImVec2(4.0f, 2.0f);
    load_dialog_font(io);
    io.Fonts->Build();
    // Must come before the window is created, since pixels_x and pixels_y would otherwise use the
    // initial units instead of those of the loaded face.
    measure_dialog_units(io.Fonts->Fonts[0]);

    // 2. The window and its renderer; without them the dialog cannot be shown.
    SDL_Window *window = SDL_CreateWindow(big5_to_utf8(source->caption).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          (int)pixels_x(source->width), (int)pixels_y(source->height),
                                          SDL_WINDOW_HIDDEN);
    SDL_Renderer *renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC) : nullptr;
    // A renderer without vertical sync will do when the first kind cannot be made; the wait for
    // events still paces the loop.
    if (window && !renderer)
        renderer = SDL_CreateRenderer(window, -1, 0);
    // Covers a missing window as well as a missing renderer. What was set up so far is undone, and
    // the video subsystem's reference is given back.
    if (!renderer) {
        if (window)
            SDL_DestroyWindow(window);
        ImGui::DestroyContext(context);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return -1;
    }
    // ImGui's SDL backend sets a mouse hint for the whole process: the game
    // window gets the one it had before.
    const char *hint = SDL_GetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH);
    int had_hint = hint != nullptr;
    // Copied, because SDL's own string may go away once the hint is changed. An unset hint and an
    // empty one are different states, hence the separate flag.
    std::string saved_hint = hint ? hint : "";
    ImGui_ImplSDL2_InitForSDLRenderer(window);
    ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    SDL_Texture *font_texture = create_font_texture(renderer);

    // 3. The window on top, then the controls: the frame's size is known
    // once the window manager has framed the window.
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
    PlatformDialog dialog;
    dialog.frame_width = dialog.frame_height = 0;
    int top = 0, left = 0, bottom = 0, right = 0;
    // Zero means success; on failure the frame stays 0 x 0. Borders of 4 left, 4 right, 30 top and
    // 4 bottom give 8 x 34. This is filled in before open_dialog_state, whose DIALOG_INIT may
    // already read it.
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) == 0) {
        dialog.frame_width = left + right;
        dialog.frame_height = top + bottom;
    }
    open_dialog_state(&dialog, source, proc);

    // 4. Frames and events until the procedure ends the dialog; waiting for
    // events keeps an idle dialog from spinning.
    while (!dialog.ended) {
        // Starts empty for each frame, so a click is applied once and not again on the next pass.
        DialogAction action = {ACTION_NONE, 0, 0};
        draw_dialog(&dialog, renderer, &action);
        apply_action(&dialog, action);
        SDL_Event event;
        // Skipped when the drawn action has just ended the dialog. Otherwise the wait lasts at
        // most 50 ms, so the dialog is redrawn even when no event comes.
        if (!dialog.ended && SDL_WaitEventTimeout(&event, 50)) {
            // Empties the queue before the next frame, so a burst of mouse moves costs one redraw.
            // It stops as soon as an event ends the dialog, leaving the rest in the queue.
            do {
                ImGui_ImplSDL2_ProcessEvent(&event);
                apply_action(&dialog, action_of_event(event));
            } while (!dialog.ended && SDL_PollEvent(&event));
        }
    }

    // 5. The procedure's last message, then everything of the window goes,
    // with the events still queued for it.
    int code = dialog.end_code;
    // Called while the window still exists; the end code is already saved, and the procedure can
    // still read the controls.
    close_dialog_state(&dialog);
    if (font_texture)
        SDL_DestroyTexture(font_texture);
    // The backend keeps its data with the ImGui context, so it is shut down before the context is
    // destroyed.
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(context);
    // A hint that was unset before is reset rather than set to an empty string.
    if (had_hint)
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, saved_hint.c_str());
    else
        SDL_ResetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    // Pumping first brings the events of the window's destruction into the queue. The range then
    // drops window, keyboard, text and mouse events, so a late click or key press does not reach
    // the window opened next.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_WINDOWEVENT, SDL_MOUSEWHEEL);
    // Balances the SDL_InitSubSystem at the top; SDL counts these, so video stays up if another
    // user still holds it.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return code;
}
