// The forced-close flag and the close request.
#include "common/close_request.h"

int32_t close_allowed;

void request_quit_now()
{
    close_allowed = 1;
}
