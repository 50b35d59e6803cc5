// Translation library stand-in: the texts of the log pages (log types, sub types, parameters) by
// numeric id, in the language the browser names. A language's table is a text file the recorder
// ships, "/opt/app/lang/<language>.lang" (through nvr_path in a sandbox): one "<id>=<text>" per
// line, '#' starting a comment line. The library keeps one table open per process, between
// trans_init and trans_deinit.
//
// A language without a table of its own reads the "en-US" table, and an id that a table has no
// text for takes the "en-US" text; an id no table knows reads as the empty text. A language name
// that is empty, or holds "/" or "..", names no file: trans_init refuses it and every lookup then
// reads the empty text.
#pragma once

constexpr const char *TRANS_DIRECTORY = "/opt/app/lang";
constexpr const char *TRANS_FALLBACK_LANGUAGE = "en-US";

// Opens the table of `language` (replacing one open before). 0, or -1 when the name is refused
// or no table could be read (nothing is open then).
int trans_init(const char *language);
// Copies the text of `id` into `buffer` (`size` bytes, always NUL-terminated when size > 0; a
// longer text is cut). 0 when the open table has a text for the id, else -1 with "".
int trans_get_value(int id, char *buffer, int size);
// Closes the open table; lookups read "" until the next trans_init.
void trans_deinit();
