// Fuzz target: the multipart/form-data intake. Input: the CONTENT_TYPE header value (with its
// boundary parameter) up to the first line feed, then the body. The body is parsed the way main
// does it for an upload (cgi_read_environment, cgiReadMultipartForm), every form entry is looked
// at as the upload intake does, and the request is released.
//
// Checked besides the sanitizers: an entry's length is its value's (or its temporary file's),
// and no temporary file survives the release, whether the parse succeeded or not.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>

#include "cgic.h"
#include "fuzz_sandbox.h"
#include "nvr_path.h"

namespace {

int temp_file_count()
{
    int count = 0;
    if (DIR *d = opendir(nvr_path("/tmp").c_str())) {
        while (dirent *e = readdir(d))
            if (std::strncmp(e->d_name, "cgic", 4) == 0)
                ++count;
        closedir(d);
    }
    return count;
}

void check_entries()
{
    for (cgiFormEntry *e = cgiFormEntryFirst; e != nullptr; e = e->next) {
        if (e->tfileName[0] == '\0') {
            if (e->valueLength < 0 || e->value[e->valueLength] != '\0')
                std::abort(); // a field's length is not its value's
        } else {
            struct stat st;
            if (stat(e->tfileName, &st) != 0 || st.st_size != e->valueLength)
                std::abort(); // a file part's length is not its file's
        }
    }
    char name[CGI_FILENAME_SIZE];
    cgiFormFileName("file", name, sizeof name);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_make_dir("/tmp");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *text = reinterpret_cast<const char *>(data);
    const char *line_end = static_cast<const char *>(std::memchr(text, '\n', size));
    const size_t type_length = line_end ? static_cast<size_t>(line_end - text) : size;
    const std::string content_type(text, type_length);
    const std::string body = line_end ? std::string(line_end + 1, text + size) : std::string();

    setenv("REQUEST_METHOD", "POST", 1);
    setenv("CONTENT_TYPE", content_type.c_str(), 1); // cut at a NUL, as the environment would be
    setenv("CONTENT_LENGTH", std::to_string(body.size()).c_str(), 1);
    cgi_read_environment();

    FILE *in = fuzz_input_stream(body);
    cgiIn = in;
    if (cgiReadMultipartForm() == cgiParseSuccess)
        check_entries();
    cgiReleaseRequest();
    std::fclose(in);
    cgiIn = nullptr;

    if (temp_file_count() != 0)
        std::abort(); // a temporary file outlived its request
    return 0;
}
