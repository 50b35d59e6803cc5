// webcgi entry: one process per HTTP request. The module constructors have filled the web
// resource table before main() runs; main reads the CGI environment and serves the request
// (cgi_serve_request in cgic.cpp: picks the intake path by
// method and content type, lets the one handler run, and releases the upload's files).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cgic.h"
#include "request_row.h"

int main(int argc, char **argv)
{
    // The catalogue of request rows and the table of their rights, for people and tools; never
    // when run as a CGI program.
    const bool command_line = std::getenv("GATEWAY_INTERFACE") == nullptr && std::getenv("REQUEST_METHOD") == nullptr;
    if (argc == 2 && command_line && std::strcmp(argv[1], "--catalogue") == 0)
        return print_request_catalogue();
    if (argc == 2 && command_line && std::strcmp(argv[1], "--rights") == 0) {
        std::fputs(request_rights_table().c_str(), stdout);
        return 0;
    }

    cgi_read_environment();
    return cgi_serve_request();
}
