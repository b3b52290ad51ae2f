// Shared set-up of the text tests: a zeroed message state, the fake glyph
// backend, default settings, and a helper that parses a message the way the
// message instructions do.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/config_record.h"
#include "platform/font.h"
#include "text/choice_state.h"
#include "text/draw_text.h"
#include "text/fonts.h"
#include "text/message_window.h"
#include "text/keywords.h"
#include "text/layout.h"
#include "text/markup.h"
#include "text/message_state.h"
#include "text/page_record.h"
#include "text/reveal.h"

class TextTest : public testing::Test {
protected:
    void SetUp() override
    {
        memset(&message_state, 0, sizeof message_state);
        memset(&page_record, 0, sizeof page_record);
        memset(keyword_state, 0, sizeof keyword_state);
        memset(&config_values, 0, sizeof config_values);
        config_values.values[CONFIG_MSG_ALPHA] = 11;
        use_fake_fonts(1);
        reset_platform_glyph_render_count();
        empty_glyph_fade_queue();
        memset(&choice_state, 0, sizeof choice_state);
        memset(&choice_fade, 0, sizeof choice_fade);
        memset(&message_window_state, 0, sizeof message_window_state);
        smooth_text_enabled = 1;
        plain_redraw_requested = 0;
    }
    void TearDown() override
    {
        free_glyph_caches();
        free_font_list();
    }

    // Parses text as a new message starting in colour index colour.
    static std::string parse(const std::string &text, int colour = 15)
    {
        reset_message_for_text(text.c_str());
        message_state.text_colour = colour;
        parse_ruby(message_state.text, 0);
        parse_message_codes(colour, message_state.text, 0, 0);
        return message_state.text;
    }

    // Appends text as the append instruction does.
    static std::string append(const std::string &text)
    {
        MessageState &m = message_state;
        int old = (int)strlen(m.text);
        append_message_text(m.text, text.c_str());
        m.empty = 1;
        parse_ruby(m.text, 1, old);
        parse_message_codes(m.text_colour, m.text, 1, old);
        return m.text;
    }

    static std::string repeat(const std::string &s, int n)
    {
        std::string out;
        for (int i = 0; i < n; i++)
            out += s;
        return out;
    }
};

// Two Big5 characters for the tests: 中 and 文.
#define ZH "\xA4\xA4"
#define WEN "\xA4\xE5"
