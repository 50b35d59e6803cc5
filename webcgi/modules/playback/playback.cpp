// Playback and live view module: request rows, response callback and registration. Its handler families
// live beside this file; this module has no handlers yet.
#include "request_row.h"

WEBCGI_EMPTY_MODULE(playback)
