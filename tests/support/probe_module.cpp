// Test-only handler module for webcgi-probe: the real intake and dispatch with a request table
// whose handlers print what they were handed, so that the request texts of the intake paths and
// the form entries of an upload can be checked byte for byte.
#include <array>
#include <string>
#include <sys/stat.h>

#include "cgic.h"
#include "request_row.h"
#include "nvr_path.h"
#include "web_utils.h"

namespace {
int on_probe(const char *request)
{
    std::string out = "request=[";
    out += request ? request : "(null)";
    out += "]\n";
    for (cgiFormEntry *e = cgiFormEntryFirst; e; e = e->next) {
        struct stat st;
        bool temp_exists = e->tfileName[0] && stat(e->tfileName, &st) == 0;
        out += "entry name=[" + std::string(e->attr) + "] length=" + std::to_string(e->valueLength) +
               " file=[" + e->fileName + "] type=[" + e->contentType + "] temp=" + (temp_exists ? "yes" : "no");
        if (!e->fileName[0])
            out += " value=[" + std::string(e->value) + "]";
        out += "\n";
    }
    return cgi_writeback_webserver(CGI_TEXT, out.c_str());
}

// The probe shows the intake, not the session guard: its codes are public.
constexpr Right P = Right::Public;
constexpr RequestRow k_probe_rows[] = {
    {.code = "/probe", HANDLER(on_probe), .right = P},
    {.code = "/6100", HANDLER(on_probe), .right = P},
    {.code = "/1010", HANDLER(on_probe), .intake = Intake::UploadStream, .right = P},
    {.code = "/6082", HANDLER(on_probe), .intake = Intake::UploadRaw, .right = P},
    {.code = "/2079", HANDLER(on_probe), .intake = Intake::UploadRaw, .right = P},
    {.code = "/1019", HANDLER(on_probe), .intake = Intake::UploadTemp, .right = P},
    {.code = "/oem", HANDLER(on_probe), .intake = Intake::UploadTemp, .right = P},
    {.code = "/3001", HANDLER(on_probe), .right = P},
    {.code = "/123456", HANDLER(on_probe), .right = P},
};
} // namespace

WEBCGI_MODULE(probe, k_probe_rows)
