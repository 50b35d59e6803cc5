// The request case driver: runs the request cases of the case files (tests/request/cases/*.cases)
// and the generic cases of every request row against the real build/bin/webcgi and coresim.
//
//   request_cases --cases FILE.cases --generic MODULE [gtest options]
//
// registers one GoogleTest per case (suite = the file's name, test = the case's name) and one per
// generic case of the module's rows (suite generic_MODULE). NVR_CASE_STRIDE=N registers every Nth
// case of each suite only (an even sample, for runs under an emulator; scripts/test-armhf.sh). All cases of one run share one sandbox
// (without the emulated flash), put back to its fresh state before every case; every request gets
// its own coresim (its replay script is the request's own).
//
// ---- The case file ------------------------------------------------------------------------------
//
// Lines; "#" at the start of a line (after blanks) is a comment; blank lines are ignored. A line is
// a keyword and its text. A case begins with "case NAME" and runs to the next "case"; "let" lines
// before the first case name payloads for the whole file.
//
//   let NAME PAYLOAD            names a payload: "$NAME" in a later payload stands for it, and
//                               "$NAME{field=value ...}" for it with those fields changed (a record)
//   case NAME                   a new case (NAME: letters, digits, '-', '_')
//   setup NAME                  the "seed" lines up to the next case or setup are a named state,
//                               which "seed setup NAME" in a later case applies
//
// Inside a case, the state before the first request (applied in order):
//   seed record KIND ID PAYLOAD the record of kind KIND and id ID in the main database (vkdb.db),
//                               as the bytes of PAYLOAD (KIND/TABLE: a record under a table name,
//                               here and in the db checks; a bare KIND is the table name "")
//   seed param KEY VALUE        a parameter of the main database
//   seed sql STATEMENTS         SQL run on the main database (say, to remove rows)
//   seed file PATH PAYLOAD      a file in the sandbox (PATH as on the recorder; its directories
//                               made as needed)
//   seed remove PATH            a sandbox file or directory (with what it holds) taken away
//   seed record-in PATH KIND ID PAYLOAD
//                               a record in another database of the sandbox (say, the OEM one),
//                               the database made when missing (KIND/TABLE as above)
// A request; a case may hold several, each after a "then" line, run in order on the same state:
//   get CODE [QUERY]            GET /cgi-bin/webcgi/CODE?QUERY
//   post CODE BODY              POST of a JSON body (content type application/json)
//   form CODE BODY              POST of a text body (application/x-www-form-urlencoded)
//   body PAYLOAD                the body as a payload (below): quoted texts (escapes \" \\ \n \r
//                               \t \xNN), repeated texts ("a"*70), for long or unusual bodies
//   cookie TEXT                 HTTP_COOKIE
//   host PAYLOAD                HTTP_HOST (default 192.168.1.100), as a payload for unusual bytes
//   env NAME=VALUE              a further CGI variable
//   scale N                     NVR_TIME_SCALE (default: 200 when the daemon answers something,
//                               1000000 when it answers nothing, so a silent daemon costs milliseconds)
//   daemon recorder|none        coresim in recorder mode, or no daemon (default: replay)
//   reply ID PAYLOAD            the daemon answers request ID with response ID+5000 and PAYLOAD;
//   reply ID/RESPONSE PAYLOAD   ... with response RESPONSE (several replies to one id: in order)
//   replay LINE                 a raw coresim --replay line
// What must follow:
//   answer text TEXT            the exact output: "Content-type: text/plain" header and TEXT
//   answer json TEXT            ... "Content-type: application/json" header and TEXT
//   answer text-error           the text CGI ERROR; answer json-error: {status:"CGI ERROR"}
//   answer none                 no output at all
//   answer raw PAYLOAD          the exact output, as a payload (a quoted text, named parts ...)
//   answer like FORM TEXT       the output as "answer FORM" (text, json or raw) gives it, where
//                               {{digits:N}} stands for any N decimal digits and
//                               {{cookie-date:+S}} for the cookie expiry date ("Thu, 01-Jan-1970
//                               00:00:00 GMT") S seconds after a moment the request ran (the same
//                               moment wherever it appears)
//   answer differs-from N       the output differs from that of request N of the case (1: the first)
//   answer contains PAYLOAD     the output holds the payload's bytes (say, a quoted text)
//   answer count "TEXT" N       the output holds TEXT exactly N times
//   answer lacks "TEXT"         the output does not hold TEXT
//   sent ID PAYLOAD             the daemon messages received, in order: one line each, all of them
//   sent nothing                no daemon message
//   sent-count ID N             N messages of request ID (the others not looked at)
//   exit N                      webcgi's exit status (default 0, which every request checks)
//   db record KIND ID PAYLOAD   the stored record's bytes afterwards
//   db no-record KIND ID        no such record
//   db count KIND N             N records of the kind (KIND/TABLE: under that table name only)
//   db field KIND ID Type.f V   one field of the stored record (a record of that type): V's bytes,
//                               the rest of the field zero
//   db param KEY VALUE          the parameter's text ("db param KEY -" : not stored)
//   db unchanged                the whole main database as before the request
//   db tables KIND PAYLOAD      the table names of KIND's records, in order, each followed by a
//                               line feed (say "A\n" "B C\n"), as one payload
//   db in PATH CHECK            any db check above on another database of the sandbox (PATH as
//                               on the recorder), instead of the main one
//   file PATH PAYLOAD           a sandbox file's bytes
//   exists PATH                 a sandbox file or directory is there; absent PATH: it is not
// A member that must act as if it were missing, whatever wrong value it holds:
//   like-without BODY           the request, whose body holds "@" where the member's value goes,
//                               answers, sends and stores exactly what it does with BODY instead
//                               (the member left out), for each of the values
//   values V, V ...             in place of the usual ones: "abc" [1, 2] {"n": 3} null 2.5
//                               4294967299 -4294967293 (the last two cut to 32 bits read 3)
//   more-values V, V ...        besides the usual ones (say, the numbers just outside a range)
//   Each run starts from the case's seeds on a fresh sandbox.
//
// A PAYLOAD is a sequence of terms, their bytes one after the other:
//   -                 nothing
//   i32:N i64:N u8:N  a little-endian number; be32:N a big-endian 32-bit word (N may be
//                     sizeof(Type): a record's size)
//   x:HEX             bytes in hex
//   "TEXT"            the text's bytes; "TEXT"*N: N times
//   zeros:N           N zero bytes
//   Type{f=v ...}     a packed record by its fields (tests/layout/layout_table.h names every
//                     record and field), every other byte zero. v is a number (a sign, decimal or
//                     0x hex), a "TEXT" (into a char field: its bytes, the rest zero; it may fill
//                     the field without a terminating zero), [n, n, ...] (array elements), or
//                     (PAYLOAD) for the field's bytes
//   $NAME, $NAME{...} a payload named by let; $NAME*N: N times
// A number over INT32 limits in a JSON body is a text like any other: the body is sent as written.
//
// ---- Generic cases --------------------------------------------------------------------------------
//
// From each row of `webcgi --catalogue`, for the codes with a JSON intake or a daemon exchange:
//   unparsable         a body that does not parse: the row's bad-body answer (its absent-body
//                      answer for a POST without a body), no daemon message, the database
//                      unchanged (POST without a body, "{x", a cut document). A
//                      parsable body of another type is the handler's to judge (a login reads an
//                      array as a name that matches no account), so its cases are in the files.
//   refused            a JSON object without the row's required members (when it has any): the
//                      row's refused answer, no daemon message, the database unchanged
//   silent-daemon      a request that reaches the exchange while the daemon answers nothing: the
//                      row's no-answer error answer, after a daemon request (JSON and no intake)
//   hostile            bodies of 2 MB, 100,000 levels deep, binary, every member at an extreme (the
//                      largest integer, 70,000-character texts, arrays of 5,000 elements), and
//                      huge or odd queries, against a recorder-mode coresim: webcgi ends normally
//                      and writes nothing or a whole header first (for every code)
//   member-MEMBER      each member with a value of a wrong JSON type, or a number outside the
//                      row's range or beyond 32 bits: the same answer, daemon messages and
//                      database as the request without the member
// A request that reaches the exchange is built from the row: every required member at a value
// within its range.
// First: it makes the record headers it includes register their layouts.
#include "layout_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <json-c/json.h>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sqlite3.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue.h"
#include "child_run.h"
#include "sandbox_kit.h"
#include "vkdb/vkdb.h"
#include "webcgi_run.h"

namespace {

// ---- payload expressions ----------------------------------------------------------------------------

struct CaseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const layout::Record *find_record(const std::string &name)
{
    for (const layout::Record &r : layout::all_records())
        if (name == r.name)
            return &r;
    return nullptr;
}

// Reads a quoted text starting at text[at] == '"'; leaves `at` after the closing quote.
std::string read_quoted(const std::string &text, size_t &at)
{
    std::string out;
    for (++at; at < text.size() && text[at] != '"'; ++at) {
        if (text[at] != '\\') {
            out.push_back(text[at]);
            continue;
        }
        if (++at >= text.size())
            break;
        switch (text[at]) {
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case '0': out.push_back('\0'); break;
        case 'x':
            out.push_back(static_cast<char>(std::stoi(text.substr(at + 1, 2), nullptr, 16)));
            at += 2;
            break;
        default: out.push_back(text[at]);
        }
    }
    if (at >= text.size())
        throw CaseError("unterminated text: " + text);
    ++at;
    return out;
}

// The end of the term starting at `at`: balanced (), [], {} and quoted texts, up to a blank.
size_t term_end(const std::string &text, size_t at)
{
    int depth = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '"') {
            read_quoted(text, at);
            continue;
        }
        if (c == '(' || c == '[' || c == '{')
            ++depth;
        else if (c == ')' || c == ']' || c == '}')
            --depth;
        else if ((c == ' ' || c == '\t' || c == ',') && depth == 0)
            break;
        ++at;
    }
    return at;
}

std::vector<std::string> split_terms(const std::string &text)
{
    std::vector<std::string> terms;
    size_t at = 0;
    while (true) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == ','))
            ++at;
        if (at >= text.size())
            return terms;
        const size_t end = term_end(text, at);
        terms.push_back(text.substr(at, end - at));
        at = end;
    }
}

long long parse_number(const std::string &text)
{
    size_t used = 0;
    long long value = 0;
    try {
        value = std::stoll(text, &used, 0);
    } catch (const std::exception &) {
        used = 0;
    }
    if (used != text.size() || text.empty())
        throw CaseError("not a number: " + text);
    return value;
}

std::string little_endian(long long value, size_t size)
{
    std::string out(size, '\0');
    for (size_t i = 0; i < size; ++i)
        out[i] = static_cast<char>((static_cast<unsigned long long>(value) >> (8 * i)) & 0xFF);
    return out;
}

struct Payloads {
    std::map<std::string, std::string> named; // let NAME
    std::map<std::string, std::string> record_of; // let NAME -> its record type, when one record

    std::string eval(const std::string &text) const
    {
        std::string out;
        for (const std::string &term : split_terms(text))
            out += term_bytes(term);
        return out;
    }

    std::string term_bytes(const std::string &term) const
    {
        if (term == "-")
            return "";
        if (term[0] == '"') {
            size_t at = 0;
            std::string text = read_quoted(term, at);
            if (at < term.size() && term[at] == '*') {
                std::string repeated;
                for (long long n = parse_number(term.substr(at + 1)); n > 0; --n)
                    repeated += text;
                return repeated;
            }
            if (at != term.size())
                throw CaseError("text followed by something: " + term);
            return text;
        }
        if (term[0] == '(' && term.back() == ')')
            return eval(term.substr(1, term.size() - 2));
        const size_t colon = term.find(':');
        const size_t brace = term.find('{');
        if (colon != std::string::npos && (brace == std::string::npos || colon < brace)) {
            const std::string kind = term.substr(0, colon);
            std::string value = term.substr(colon + 1);
            if (value.rfind("sizeof(", 0) == 0 && value.back() == ')') {
                const layout::Record *record = find_record(value.substr(7, value.size() - 8));
                if (record == nullptr)
                    throw CaseError("no record type in " + value);
                value = std::to_string(record->size);
            }
            if (kind == "i32")
                return little_endian(parse_number(value), 4);
            if (kind == "i64")
                return little_endian(parse_number(value), 8);
            if (kind == "u8")
                return little_endian(parse_number(value), 1);
            if (kind == "be32") {
                std::string le = little_endian(parse_number(value), 4);
                return std::string(le.rbegin(), le.rend());
            }
            if (kind == "zeros")
                return std::string(static_cast<size_t>(parse_number(value)), '\0');
            if (kind == "x")
                return from_hex(value);
        }
        if (term[0] == '$' && term.find('*') != std::string::npos && brace == std::string::npos) {
            const size_t star = term.find('*');
            const std::string once = term_bytes(term.substr(0, star));
            std::string repeated;
            for (long long n = parse_number(term.substr(star + 1)); n > 0; --n)
                repeated += once;
            return repeated;
        }
        if (term[0] == '$') {
            const std::string name = term.substr(1, brace == std::string::npos ? std::string::npos : brace - 1);
            auto found = named.find(name);
            if (found == named.end())
                throw CaseError("no payload named " + name);
            if (brace == std::string::npos)
                return found->second;
            auto type = record_of.find(name);
            if (type == record_of.end())
                throw CaseError("$" + name + " is not one record");
            return record_bytes(type->second, term.substr(brace), found->second);
        }
        if (brace != std::string::npos && term.back() == '}')
            return record_bytes(term.substr(0, brace), term.substr(brace), "");
        throw CaseError("unknown payload term: " + term);
    }

    // `fields` is "{f=v ...}"; `base` the record's bytes before the fields (empty: zeros).
    std::string record_bytes(const std::string &type, const std::string &fields, const std::string &base) const
    {
        const layout::Record *record = find_record(type);
        if (record == nullptr)
            throw CaseError("no record type " + type + " in tests/layout/layout_table.h");
        std::string bytes = base.empty() ? std::string(record->size, '\0') : base;
        if (bytes.size() != record->size)
            throw CaseError("base of " + type + " has the wrong size");
        for (const std::string &assignment : split_terms(fields.substr(1, fields.size() - 2))) {
            const size_t eq = assignment.find('=');
            if (eq == std::string::npos)
                throw CaseError(type + ": not field=value: " + assignment);
            const std::string name = assignment.substr(0, eq), value = assignment.substr(eq + 1);
            const layout::Field *field = nullptr;
            for (const layout::Field &f : record->fields)
                if (name == f.name)
                    field = &f;
            if (field == nullptr)
                throw CaseError(type + " has no field " + name);
            const std::string field_bytes = field_value(*field, value);
            std::fill(bytes.begin() + static_cast<long>(field->offset),
                      bytes.begin() + static_cast<long>(field->offset + field->size), '\0');
            bytes.replace(field->offset, field_bytes.size(), field_bytes);
        }
        return bytes;
    }

    // The bytes of one field's value: at most the field's size.
    std::string field_value(const layout::Field &field, const std::string &value) const
    {
        std::string out;
        // "i32", "u8[16]", "char[64]", "f64", "enum:i32", "record12"
        std::string element = field.type.substr(0, field.type.find('['));
        if (element.rfind("enum:", 0) == 0)
            element = element.substr(5);
        auto number_bytes = [&](const std::string &text) {
            if (element == "f64" || element == "f32") {
                const double d = std::stod(text);
                if (element == "f64")
                    return std::string(reinterpret_cast<const char *>(&d), 8);
                const float f = static_cast<float>(d);
                return std::string(reinterpret_cast<const char *>(&f), 4);
            }
            if (element.size() < 2 || (element[0] != 'i' && element[0] != 'u'))
                throw CaseError(std::string("field ") + field.name + " of type " + field.type + " takes a payload");
            return little_endian(parse_number(text), static_cast<size_t>(std::stoi(element.substr(1)) / 8));
        };
        if (value[0] == '[') {
            for (const std::string &item : split_terms(value.substr(1, value.size() - 2)))
                out += number_bytes(item);
        } else if (value[0] == '"' || value[0] == '(' || value.rfind("x:", 0) == 0 || value[0] == '$') {
            out = eval(value);
        } else {
            out = number_bytes(value);
        }
        if (out.size() > field.size)
            throw CaseError(std::string("value too long for field ") + field.name);
        return out;
    }
};

// ---- cases ---------------------------------------------------------------------------------------------

struct Step {
    CgiRequest request;
    long scale = -1; // -1: automatic
    std::vector<std::string> seeds; // "record KIND ID PAYLOAD", "param ...", "sql ...", "file ..."
    std::optional<std::string> answer;
    std::optional<std::string> answer_like; // with {{...}} placeholders
    std::vector<size_t> differs_from;       // request numbers, from 1
    std::vector<std::string> contains;
    std::optional<std::pair<std::string, size_t>> count; // TEXT, times
    std::vector<std::string> lacks;
    std::vector<std::pair<int, size_t>> sent_counts;
    std::optional<std::vector<DaemonMessage>> sent;
    int exit_status = 0;
    std::vector<std::string> db_checks; // the text after "db "
    std::vector<std::string> file_checks;
    std::vector<std::string> exist, absent;
    std::optional<std::string> like_without;
    std::vector<std::string> values = {"\"abc\"", "[1, 2]", "{\"n\": 3}", "null", "2.5", "4294967299", "-4294967293"};
};

struct Case {
    std::string file;
    int line = 0;
    std::string name;
    std::vector<Step> steps;
};

std::pair<std::string, std::string> split_word(const std::string &text)
{
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos)
        return {"", ""};
    const size_t end = text.find_first_of(" \t", start);
    if (end == std::string::npos)
        return {text.substr(start), ""};
    const size_t rest = text.find_first_not_of(" \t", end);
    return {text.substr(start, end - start), rest == std::string::npos ? "" : text.substr(rest)};
}

std::string reply_line(const std::string &ids, const std::string &payload)
{
    const size_t slash = ids.find('/');
    const int request = static_cast<int>(parse_number(ids.substr(0, slash)));
    const int response = slash == std::string::npos ? request + 5000 : static_cast<int>(parse_number(ids.substr(slash + 1)));
    return std::to_string(request) + " " + std::to_string(response) + " " + (payload.empty() ? "-" : to_hex(payload)) + "\n";
}

struct CaseFile {
    Payloads payloads;
    std::map<std::string, std::vector<std::string>> setups; // setup NAME: its seed lines
    std::vector<Case> cases;
};

CaseFile parse_case_file(const std::string &path)
{
    std::ifstream in(path);
    if (!in)
        throw CaseError("cannot read " + path);
    CaseFile file;
    const std::string base = path.substr(path.rfind('/') + 1);
    std::string line;
    int number = 0;
    Case *current = nullptr;
    std::vector<std::string> *setup = nullptr;
    auto step = [&]() -> Step & {
        if (current == nullptr)
            throw CaseError("outside a case");
        return current->steps.back();
    };
    while (std::getline(in, line)) {
        ++number;
        const auto [word, rest] = split_word(line);
        if (word.empty() || word[0] == '#')
            continue;
        try {
            if (word == "let") {
                const auto [name, payload] = split_word(rest);
                file.payloads.named[name] = file.payloads.eval(payload);
                const std::vector<std::string> terms = split_terms(payload);
                if (terms.size() == 1 && terms[0].find('{') != std::string::npos && terms[0][0] != '$')
                    file.payloads.record_of[name] = terms[0].substr(0, terms[0].find('{'));
                else if (terms.size() == 1 && terms[0][0] == '$')
                    file.payloads.record_of[name] = file.payloads.record_of.at(terms[0].substr(1, terms[0].find('{') - 1));
            } else if (word == "case") {
                file.cases.push_back({base, number, rest, {Step{}}});
                current = &file.cases.back();
                setup = nullptr;
            } else if (word == "setup") {
                setup = &file.setups[rest];
                current = nullptr;
            } else if (word == "seed" && setup != nullptr) {
                setup->push_back(rest);
            } else if (word == "seed" && split_word(rest).first == "setup") {
                auto named = file.setups.find(split_word(rest).second);
                if (named == file.setups.end())
                    throw CaseError("no setup named " + split_word(rest).second);
                for (const std::string &seed : named->second)
                    step().seeds.push_back(seed);
            } else if (word == "then") {
                if (current == nullptr)
                    throw CaseError("then outside a case");
                current->steps.emplace_back();
            } else if (word == "seed") {
                step().seeds.push_back(rest);
            } else if (word == "get" || word == "post" || word == "form") {
                auto [code, text] = split_word(rest);
                CgiRequest &r = step().request;
                r.code = code;
                if (word == "get") {
                    r.query = text;
                } else {
                    r.method = "POST";
                    r.content_type = word == "post" ? "application/json" : "application/x-www-form-urlencoded";
                    r.body = text;
                }
            } else if (word == "body") {
                step().request.body = file.payloads.eval(rest);
            } else if (word == "cookie") {
                step().request.cookie = rest;
            } else if (word == "host") {
                step().request.host = file.payloads.eval(rest);
            } else if (word == "env") {
                const size_t eq = rest.find('=');
                step().request.env.emplace_back(rest.substr(0, eq), rest.substr(eq + 1));
            } else if (word == "scale") {
                step().scale = static_cast<long>(parse_number(rest));
            } else if (word == "daemon") {
                step().request.daemon = rest == "recorder" ? Daemon::Recorder : rest == "none" ? Daemon::None : throw CaseError("daemon recorder|none");
            } else if (word == "reply") {
                const auto [ids, payload] = split_word(rest);
                step().request.replay += reply_line(ids, file.payloads.eval(payload));
            } else if (word == "replay") {
                step().request.replay += rest + "\n";
            } else if (word == "answer") {
                const auto [form, text] = split_word(rest);
                size_t at = 0;
                if (form == "text")
                    step().answer = kTextHeader + text;
                else if (form == "json")
                    step().answer = kJsonHeader + text;
                else if (form == "text-error")
                    step().answer = kTextError;
                else if (form == "json-error")
                    step().answer = kJsonError;
                else if (form == "none")
                    step().answer = "";
                else if (form == "raw")
                    step().answer = file.payloads.eval(text);
                else if (form == "like") {
                    const auto [like_form, like_text] = split_word(text);
                    step().answer_like = like_form == "text"   ? kTextHeader + like_text
                                         : like_form == "json" ? kJsonHeader + like_text
                                         : like_form == "raw"  ? file.payloads.eval(like_text)
                                                               : throw CaseError("answer like text|json|raw");
                } else if (form == "differs-from")
                    step().differs_from.push_back(static_cast<size_t>(parse_number(text)));
                else if (form == "contains")
                    step().contains.push_back(file.payloads.eval(text));
                else if (form == "lacks")
                    step().lacks.push_back(read_quoted(text, at));
                else if (form == "count") {
                    const std::string counted = read_quoted(text, at);
                    step().count.emplace(counted, static_cast<size_t>(parse_number(text.substr(text.find_first_not_of(" ", at)))));
                }
                else
                    throw CaseError("unknown answer form " + form);
            } else if (word == "sent") {
                if (!step().sent)
                    step().sent.emplace();
                if (rest != "nothing") {
                    const auto [id, payload] = split_word(rest);
                    step().sent->push_back({static_cast<int>(parse_number(id)), file.payloads.eval(payload)});
                }
            } else if (word == "sent-count") {
                const auto [id, times] = split_word(rest);
                step().sent_counts.emplace_back(static_cast<int>(parse_number(id)), static_cast<size_t>(parse_number(times)));
            } else if (word == "exit") {
                step().exit_status = static_cast<int>(parse_number(rest));
            } else if (word == "db") {
                step().db_checks.push_back(rest);
            } else if (word == "file") {
                step().file_checks.push_back(rest);
            } else if (word == "exists") {
                step().exist.push_back(rest);
            } else if (word == "absent") {
                step().absent.push_back(rest);
            } else if (word == "like-without") {
                step().like_without = rest;
            } else if (word == "values") {
                step().values = split_terms(rest);
            } else if (word == "more-values") {
                for (const std::string &value : split_terms(rest))
                    step().values.push_back(value);
            } else {
                throw CaseError("unknown line " + word);
            }
        } catch (const std::exception &e) {
            throw CaseError(path + ":" + std::to_string(number) + ": " + e.what());
        }
    }
    return file;
}

// ---- the sandbox and its database -------------------------------------------------------------------

struct Database {
    sqlite3 *handle = nullptr;
    explicit Database(const std::string &path)
    {
        if (sqlite3_open(path.c_str(), &handle) != SQLITE_OK)
            throw CaseError("cannot open " + path);
        sqlite3_busy_timeout(handle, 5000);
    }
    ~Database() { sqlite3_close(handle); }
    void exec(const std::string &sql)
    {
        char *error = nullptr;
        if (sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::string text = error ? error : "?";
            sqlite3_free(error);
            throw CaseError("SQL: " + text + ": " + sql);
        }
    }
    // Rows of a query with text arguments, each row's columns joined by " ".
    std::vector<std::string> rows(const std::string &sql, const std::vector<std::string> &args = {})
    {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            throw CaseError("SQL: " + std::string(sqlite3_errmsg(handle)));
        for (size_t i = 0; i < args.size(); ++i)
            sqlite3_bind_text(statement, static_cast<int>(i + 1), args[i].c_str(), -1, SQLITE_TRANSIENT);
        std::vector<std::string> out;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                if (c)
                    row += " ";
                const void *blob = sqlite3_column_blob(statement, c);
                row.append(static_cast<const char *>(blob ? blob : ""), static_cast<size_t>(sqlite3_column_bytes(statement, c)));
            }
            out.push_back(row);
        }
        sqlite3_finalize(statement);
        return out;
    }
    void put_record(const std::string &kind, const std::string &table, int id, const std::string &bytes)
    {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(handle, "INSERT OR REPLACE INTO records(kind, tbl, id, data) VALUES(?, ?, ?, ?)", -1,
                           &statement, nullptr);
        sqlite3_bind_text(statement, 1, kind.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 2, table.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(statement, 3, id);
        sqlite3_bind_blob(statement, 4, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(statement);
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE)
            throw CaseError("cannot store record " + kind);
    }
    // Everything stored, as one text to compare.
    std::string state()
    {
        std::string out;
        for (const std::string &row : rows("SELECT kind, tbl, id, hex(data) FROM records ORDER BY kind, tbl, id"))
            out += row + "\n";
        for (const std::string &row : rows("SELECT key, value FROM params ORDER BY key"))
            out += row + "\n";
        return out;
    }
};

// Compares two database states and names only the rows that differ.
void expect_same_state(const std::string &actual, const std::string &expected)
{
    if (actual == expected)
        return;
    auto lines = [](const std::string &text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    };
    const std::vector<std::string> a = lines(actual), e = lines(expected);
    std::string differences;
    for (const std::string &line : a)
        if (std::find(e.begin(), e.end(), line) == e.end())
            differences += "  stored:   " + line.substr(0, 160) + "\n";
    for (const std::string &line : e)
        if (std::find(a.begin(), a.end(), line) == a.end())
            differences += "  expected: " + line.substr(0, 160) + "\n";
    ADD_FAILURE() << "the database differs:\n" << differences;
}

// The shared sandbox of this run, made on first use.
Sandbox &shared_box()
{
    static Sandbox box;
    return box;
}

std::string main_db() { return shared_box().path(VKDB_MAIN); }

// "KIND/TABLE" -> {KIND, TABLE}; a bare KIND has the table name "".
std::pair<std::string, std::string> kind_and_table(const std::string &text)
{
    const size_t slash = text.find('/');
    if (slash == std::string::npos)
        return {text, ""};
    return {text.substr(0, slash), text.substr(slash + 1)};
}

void apply_seed(const Payloads &payloads, const std::string &seed)
{
    auto [what, rest] = split_word(seed);
    Database db(main_db());
    if (what == "record") {
        auto [kind_text, after_kind] = split_word(rest);
        auto [id, payload] = split_word(after_kind);
        const auto [kind, table] = kind_and_table(kind_text);
        db.put_record(kind, table, static_cast<int>(parse_number(id)), payloads.eval(payload));
    } else if (what == "param") {
        auto [key, value] = split_word(rest);
        db.rows("INSERT OR REPLACE INTO params(key, value) VALUES(?, ?)", {key, value});
    } else if (what == "sql") {
        db.exec(rest);
    } else if (what == "file") {
        auto [path, payload] = split_word(rest);
        std::filesystem::create_directories(std::filesystem::path(shared_box().path(path)).parent_path());
        shared_box().write_file(path, payloads.eval(payload));
    } else if (what == "remove") {
        std::filesystem::remove_all(shared_box().path(rest));
    } else if (what == "record-in") {
        auto [path, after_path] = split_word(rest);
        auto [kind_text, after_kind] = split_word(after_path);
        auto [id, payload] = split_word(after_kind);
        const auto [kind, table] = kind_and_table(kind_text);
        const std::string bytes = payloads.eval(payload);
        const uint32_t size = static_cast<uint32_t>(bytes.size());
        // The id offset past the record: the bytes are stored as they are.
        if (vkdb_write_id(shared_box().path(path).c_str(), VkdbKind{kind.c_str(), size, size},
                          static_cast<int>(parse_number(id)), bytes.data(), table.c_str()) != 0)
            throw CaseError("cannot store record " + kind + " in " + path);
        // The next case's sandbox is a fresh one: no connection may outlive this file.
        vkdb_close_all();
    } else {
        throw CaseError("unknown seed " + what);
    }
}

void check_db(const Payloads &payloads, const std::string &check, const std::string &before)
{
    SCOPED_TRACE("db " + check);
    auto [what, rest] = split_word(check);
    std::string db_path = main_db();
    if (what == "in") {
        // "db in PATH CHECK": the check on another database of the sandbox.
        auto [path, inner] = split_word(rest);
        db_path = shared_box().path(path);
        ASSERT_TRUE(std::filesystem::exists(db_path)) << "no database " << path;
        std::tie(what, rest) = split_word(inner);
    }
    Database db(db_path);
    auto [kind_text, after_kind] = split_word(rest);
    auto [id, expected] = split_word(after_kind);
    // For "db param KEY VALUE" the key is not split: it is never a KIND/TABLE.
    const auto [kind, table] = what == "param" ? std::pair{kind_text, std::string()} : kind_and_table(kind_text);
    const char *record_sql = "SELECT data FROM records WHERE kind = ? AND tbl = ? AND id = ?";
    if (what == "record") {
        const std::vector<std::string> stored = db.rows(record_sql, {kind, table, id});
        ASSERT_EQ(stored.size(), 1u) << "no record";
        EXPECT_EQ(to_hex(stored[0]), to_hex(payloads.eval(expected)));
    } else if (what == "no-record") {
        EXPECT_TRUE(db.rows(record_sql, {kind, table, id}).empty());
    } else if (what == "count") {
        if (kind_text.find('/') == std::string::npos)
            EXPECT_EQ(db.rows("SELECT count(*) FROM records WHERE kind = ?", {kind}), std::vector<std::string>{id});
        else
            EXPECT_EQ(db.rows("SELECT count(*) FROM records WHERE kind = ? AND tbl = ?", {kind, table}),
                      std::vector<std::string>{id});
    } else if (what == "param") {
        // "db param KEY VALUE": kind is the key, id the value.
        const std::vector<std::string> stored = db.rows("SELECT value FROM params WHERE key = ?", {kind});
        if (id == "-") {
            EXPECT_TRUE(stored.empty());
        } else {
            EXPECT_EQ(stored, std::vector<std::string>{id});
        }
    } else if (what == "field") {
        // "db field KIND ID Type.field VALUE"
        auto [field_name, value] = split_word(expected);
        const size_t dot = field_name.find('.');
        const layout::Record *record = find_record(field_name.substr(0, dot));
        ASSERT_NE(record, nullptr) << "no record type " << field_name;
        const layout::Field *field = nullptr;
        for (const layout::Field &f : record->fields)
            if (field_name.substr(dot + 1) == f.name)
                field = &f;
        ASSERT_NE(field, nullptr) << "no field " << field_name;
        const std::vector<std::string> stored = db.rows(record_sql, {kind, table, id});
        ASSERT_EQ(stored.size(), 1u) << "no record";
        ASSERT_EQ(stored[0].size(), record->size) << "the stored record is no " << record->name;
        std::string want = payloads.field_value(*field, value);
        want.resize(field->size, '\0');
        EXPECT_EQ(to_hex(stored[0].substr(field->offset, field->size)), to_hex(want));
    } else if (what == "tables") {
        // "db tables KIND PAYLOAD": the table names of the kind's records, in order, each ended
        // by a line feed.
        std::string names;
        for (const std::string &name : db.rows("SELECT tbl FROM records WHERE kind = ? ORDER BY tbl", {kind}))
            names += name + "\n";
        EXPECT_EQ(names, payloads.eval(after_kind));
    } else if (what == "unchanged") {
        expect_same_state(db.state(), before);
    } else {
        ADD_FAILURE() << "unknown db check";
    }
}

CgiResult run_request(CgiRequest request, long scale)
{
    // Nothing to answer: every wait may end at once. An answer to wait for: 1000 ticks last 0.2 s,
    // which a busy machine does not overrun.
    const bool silent = request.replay.empty() && request.daemon != Daemon::Recorder;
    request.time_scale = scale > 0 ? scale : silent ? 1000000 : 200;
    return run_webcgi(shared_box(), request);
}

std::vector<std::pair<int, std::string>> hex_messages(const std::vector<DaemonMessage> &messages)
{
    std::vector<std::pair<int, std::string>> out;
    for (const DaemonMessage &m : messages)
        out.emplace_back(m.id, to_hex(m.payload));
    return out;
}

struct Outcome {
    std::string out;
    std::vector<std::pair<int, std::string>> daemon;
    std::string state;
};

// A fresh sandbox, the seeds, one request: what it answered, sent and left stored.
Outcome outcome_of(const CgiRequest &request, long scale = -1, const Payloads *payloads = nullptr,
                   const std::vector<std::string> &seeds = {})
{
    reset_sandbox(shared_box().root, SandboxProfile::NoFlash);
    for (const std::string &seed : seeds)
        apply_seed(*payloads, seed);
    const CgiResult r = run_request(request, scale);
    EXPECT_EQ(r.status, 0) << r.err;
    return {r.out, hex_messages(r.daemon), Database(main_db()).state()};
}

void expect_as_missing(const Payloads &payloads, const Step &step)
{
    CgiRequest without = step.request;
    without.body = *step.like_without;
    const Outcome missing = outcome_of(without, step.scale, &payloads, step.seeds);
    for (const std::string &value : step.values) {
        CgiRequest bad = step.request;
        const size_t at = bad.body.find('@');
        ASSERT_NE(at, std::string::npos) << "like-without: no @ in the body";
        bad.body.replace(at, 1, value);
        SCOPED_TRACE(bad.body);
        const Outcome o = outcome_of(bad, step.scale, &payloads, step.seeds);
        EXPECT_EQ(o.out, missing.out);
        EXPECT_EQ(o.daemon, missing.daemon);
        expect_same_state(o.state, missing.state);
    }
}

// The expiry date of a cookie set for the moment `t`, as the recorder writes it.
std::string cookie_date(time_t t)
{
    static const char *days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    struct tm gmt;
    gmtime_r(&t, &gmt);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d-%s-%04d %02d:%02d:%02d GMT", days[gmt.tm_wday], gmt.tm_mday,
                  months[gmt.tm_mon], gmt.tm_year + 1900, gmt.tm_hour, gmt.tm_min, gmt.tm_sec);
    return text;
}

std::string regex_literal(const std::string &text)
{
    std::string out;
    for (const char c : text) {
        if (c != '\0' && std::strchr("\\^$.|?*+()[]{}", c) != nullptr)
            out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

// "answer like": `pattern` with its {{...}} placeholders, for a request run between the two moments.
bool matches_like(const std::string &out, const std::string &pattern, time_t started, time_t ended)
{
    std::string expression;
    std::map<std::string, int> dates; // a date placeholder stands for one moment wherever it appears
    size_t at = 0;
    while (true) {
        const size_t open = pattern.find("{{", at);
        expression += regex_literal(pattern.substr(at, open == std::string::npos ? std::string::npos : open - at));
        if (open == std::string::npos)
            break;
        const size_t close = pattern.find("}}", open);
        if (close == std::string::npos)
            throw CaseError("unclosed {{ in " + pattern);
        const std::string placeholder = pattern.substr(open + 2, close - open - 2);
        const size_t colon = placeholder.find(':');
        const std::string name = placeholder.substr(0, colon);
        const std::string argument = colon == std::string::npos ? "" : placeholder.substr(colon + 1);
        if (name == "digits") {
            expression += "[0-9]{" + std::to_string(parse_number(argument)) + "}";
        } else if (name == "cookie-date" && dates.count(argument) != 0) {
            expression += "\\" + std::to_string(dates[argument]);
        } else if (name == "cookie-date") {
            const long long later = parse_number(argument);
            const int group = static_cast<int>(dates.size()) + 1;
            dates[argument] = group;
            expression += "(";
            for (time_t t = started; t <= ended; ++t)
                expression += (t == started ? "" : "|") + regex_literal(cookie_date(t + later));
            expression += ")";
        } else {
            throw CaseError("unknown placeholder {{" + placeholder + "}}");
        }
        at = close + 2;
    }
    return std::regex_match(out, std::regex(expression));
}

void run_case(const Payloads &payloads, const Case &c)
{
    std::vector<std::string> outputs;
    reset_sandbox(shared_box().root, SandboxProfile::NoFlash);
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step &step = c.steps[i];
        SCOPED_TRACE(c.file + ":" + std::to_string(c.line) + " " + c.name + " request " + std::to_string(i + 1) +
                     " " + step.request.code + " " + step.request.query + step.request.body);
        if (step.like_without) {
            expect_as_missing(payloads, step);
            continue;
        }
        for (const std::string &seed : step.seeds)
            apply_seed(payloads, seed);
        const std::string before = Database(main_db()).state();
        const time_t started = std::time(nullptr);
        const CgiResult r = run_request(step.request, step.scale);
        const time_t ended = std::time(nullptr);
        outputs.push_back(r.out);
        EXPECT_EQ(r.status, step.exit_status) << r.err;
        if (step.answer) {
            EXPECT_EQ(r.out, *step.answer);
        }
        if (step.answer_like) {
            EXPECT_TRUE(matches_like(r.out, *step.answer_like, started, ended)) << "answer: " << r.out;
        }
        for (const size_t other : step.differs_from) {
            ASSERT_TRUE(other >= 1 && other < outputs.size()) << "differs-from " << other << ": no such earlier request";
            EXPECT_NE(r.out, outputs[other - 1]) << "the same answer as request " << other;
        }
        for (const std::string &text : step.contains)
            EXPECT_NE(r.out.find(text), std::string::npos) << "lacks \"" << text << "\": " << r.out;
        if (step.sent) {
            EXPECT_EQ(hex_messages(r.daemon), hex_messages(*step.sent));
        }
        for (const std::string &text : step.lacks)
            EXPECT_EQ(r.out.find(text), std::string::npos) << "holds \"" << text << "\": " << r.out;
        for (const auto &[id, times] : step.sent_counts)
            EXPECT_EQ(r.payloads(id).size(), times) << "messages of request " << id;
        if (step.count) {
            size_t times = 0;
            for (size_t at = r.out.find(step.count->first); at != std::string::npos; at = r.out.find(step.count->first, at + 1))
                ++times;
            EXPECT_EQ(times, step.count->second) << "times \"" << step.count->first << "\" in " << r.out;
        }
        for (const std::string &check : step.db_checks)
            check_db(payloads, check, before);
        for (const std::string &check : step.file_checks) {
            auto [path, payload] = split_word(check);
            EXPECT_EQ(to_hex(shared_box().read_file(path)), to_hex(payloads.eval(payload))) << path;
        }
        for (const std::string &path : step.exist)
            EXPECT_TRUE(shared_box().exists(path)) << path << " is missing";
        for (const std::string &path : step.absent)
            EXPECT_FALSE(shared_box().exists(path)) << path << " is there";
    }
}

// ---- generic cases from the catalogue ---------------------------------------------------------------

using Member = CatalogueMember;
using Row = CatalogueRow;

std::vector<Row> catalogue()
{
    try {
        return read_catalogue();
    } catch (const std::runtime_error &e) {
        throw CaseError(e.what());
    }
}

std::string error_answer(const std::string &form)
{
    return form == "text" ? kTextError : form == "json" ? kJsonError : "";
}

CgiRequest request_of(const Row &row, const std::string &body)
{
    if (row.intake == "json")
        return CgiRequest::post_json(row.code, body);
    return CgiRequest::get(row.code, row.intake == "number" ? "1" : "");
}

void generic_unparsable(const Row &row)
{
    for (const char *body : {"", "{x", "{\"a\": [1,"}) {
        SCOPED_TRACE(std::string("body ") + body);
        reset_sandbox(shared_box().root, SandboxProfile::NoFlash);
        const std::string before = Database(main_db()).state();
        const CgiResult r = run_request(CgiRequest::post_json(row.code, body), -1);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, error_answer(*body == '\0' ? row.absent_body : row.bad_body));
        EXPECT_TRUE(r.daemon.empty());
        expect_same_state(Database(main_db()).state(), before);
    }
}

// Hostile input against a recorder-mode coresim: huge, deep, binary and extreme bodies and
// queries. Whatever the code answers, webcgi ends normally (no signal, no sanitizer report: the
// sanitizer build runs this too) and writes either nothing or a whole header first.
std::string extreme_value(const Member &m)
{
    if (m.type == "int")
        return std::to_string(m.max == INT32_MAX ? INT32_MAX : INT32_MIN);
    if (m.type == "double")
        return "1e308";
    if (m.type == "text")
        return "\"" + std::string(70000, '%') + "\"";
    if (m.type == "array") {
        std::string items = "2147483647";
        for (int i = 0; i < 4999; ++i)
            items += ", -2147483648";
        return "[" + items + "]";
    }
    return "{\"a\": {\"b\": [\"" + std::string(5000, 'x') + "\"]}}";
}

std::vector<std::string> hostile_bodies(const Row &row)
{
    std::string extremes, long_texts;
    for (const Member &m : row.members) {
        const std::string key = "\"" + m.key + "\": ";
        extremes += (extremes.empty() ? "" : ", ") + key + extreme_value(m);
        long_texts += (long_texts.empty() ? "" : ", ") + key + "\"" + std::string(3000, '1') + "\"";
    }
    return {"{\"a\": \"" + std::string(2 << 20, 'x') + "\"}",
            std::string(100000, '['),
            std::string("\0\xff{\"\0", 5),
            "{" + extremes + "}",
            "{" + long_texts + "}",
            "[" + body_of(row) + ", 1]",
            "1e999999"};
}

void generic_hostile(const Row &row)
{
    auto check = [&](CgiRequest request, const std::string &what) {
        SCOPED_TRACE(what.substr(0, 80));
        request.daemon = Daemon::Recorder;
        const CgiResult r = run_request(request, -1);
        EXPECT_EQ(r.status, 0) << r.err.substr(0, 2000);
        EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err.substr(0, 2000);
        EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err.substr(0, 2000);
        if (!r.out.empty()) {
            EXPECT_NE(r.out.find("\r\n\r\n"), std::string::npos) << r.out.substr(0, 200);
        }
    };
    reset_sandbox(shared_box().root, SandboxProfile::NoFlash);
    if (row.intake == "json" || row.intake == "text") {
        for (const std::string &body : hostile_bodies(row))
            check(CgiRequest::post_json(row.code, body), body);
    }
    for (const std::string &query : {std::string("99999999999999999999"), std::string("-2147483649"),
                                     std::string(100000, '9'), std::string("%00%ff../..;reboot")})
        check(CgiRequest::get(row.code, query), query);
}

void generic_refused(const Row &row)
{
    reset_sandbox(shared_box().root, SandboxProfile::NoFlash);
    const std::string before = Database(main_db()).state();
    const CgiResult r = run_request(CgiRequest::post_json(row.code, "{}"), -1);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, error_answer(row.refused));
    EXPECT_TRUE(r.daemon.empty());
    expect_same_state(Database(main_db()).state(), before);
}

void generic_silent_daemon(const Row &row)
{
    const Outcome o = outcome_of(request_of(row, body_of(row)));
    EXPECT_EQ(o.out, error_answer(row.no_answer));
    EXPECT_FALSE(o.daemon.empty());
}

// Values a member must never take as its own: wrong JSON types, numbers beyond 32 bits (2^32 + 1
// cut to 32 bits would read as 1), and for a bounded number the values just outside its range.
// (A text member takes a JSON integer as its decimal text, an integer member a text that is one
// whole integer: common/json_read.h; a double member takes any JSON number, never a text.)
std::vector<std::string> bad_values(const Member &m)
{
    std::vector<std::string> values = {"null"};
    if (m.type != "double")
        values.push_back("2.5");
    if (m.type != "text" && m.type != "int")
        values.push_back("\"abc\"");
    if (m.type != "array")
        values.push_back("[1, 2]");
    if (m.type != "object")
        values.push_back("{\"n\": 3}");
    if (m.type == "int") {
        values.insert(values.end(), {"\"abc\"", "4294967297", "-4294967295"});
        if (m.min > INT32_MIN)
            values.push_back(std::to_string(m.min - 1));
        if (m.max < INT32_MAX)
            values.push_back(std::to_string(m.max + 1));
    }
    if (m.type == "double") {
        // A number is no text here, and a fraction just outside the range is outside it.
        values.push_back("\"1\"");
        char outside[32];
        if (m.min > INT32_MIN) {
            std::snprintf(outside, sizeof outside, "%.1f", static_cast<double>(m.min) - 0.5);
            values.push_back(outside);
        }
        if (m.max < INT32_MAX) {
            std::snprintf(outside, sizeof outside, "%.1f", static_cast<double>(m.max) + 0.5);
            values.push_back(outside);
        }
    }
    return values;
}

void generic_member(const Row &row, const Member &m)
{
    const Outcome missing = outcome_of(request_of(row, body_of(row, m.key)));
    for (const std::string &value : bad_values(m)) {
        const std::string body = body_of(row, m.key, "\"" + m.key + "\": " + value);
        SCOPED_TRACE(row.code + " " + body);
        const Outcome bad = outcome_of(request_of(row, body));
        EXPECT_EQ(bad.out, missing.out);
        EXPECT_EQ(bad.daemon, missing.daemon);
        expect_same_state(bad.state, missing.state);
    }
}

// ---- registration ----------------------------------------------------------------------------------

class CaseTest : public ::testing::Test {
public:
    explicit CaseTest(std::function<void()> body) : body_(std::move(body)) {}
    void TestBody() override { body_(); }

private:
    std::function<void()> body_;
};

// Every Nth case of a suite when NVR_CASE_STRIDE=N.
bool sampled_out(const std::string &suite)
{
    static const long stride = [] {
        const char *text = std::getenv("NVR_CASE_STRIDE");
        return text != nullptr && std::atol(text) > 1 ? std::atol(text) : 1L;
    }();
    static std::map<std::string, long> seen;
    return seen[suite]++ % stride != 0;
}

void register_test(const std::string &suite, const std::string &name, const std::string &file, int line,
                   std::function<void()> body)
{
    if (sampled_out(suite))
        return;
    ::testing::RegisterTest(suite.c_str(), name.c_str(), nullptr, nullptr, file.c_str(), line,
                            [body]() -> CaseTest * { return new CaseTest(body); });
}

void register_case_file(const std::string &path)
{
    auto file = std::make_shared<CaseFile>(parse_case_file(path));
    std::string suite = path.substr(path.rfind('/') + 1);
    suite = suite.substr(0, suite.find('.'));
    for (const Case &c : file->cases)
        register_test(suite, c.name, path, c.line, [file, &c] { run_case(file->payloads, c); });
}

void register_generic(const std::string &module)
{
    static const std::vector<Row> rows = catalogue();
    for (const Row &row : rows) {
        if (row.module != module)
            continue;
        const std::string suite = "generic_" + module, code = row.code.substr(1);
        const bool exchange = row.request != 0 && row.response != 0;
        if (row.intake == "json") {
            register_test(suite, code + "_unparsable", __FILE__, __LINE__, [&row] { generic_unparsable(row); });
            const bool requires_members =
                std::any_of(row.members.begin(), row.members.end(), [](const Member &m) { return m.required; });
            if (requires_members)
                register_test(suite, code + "_refused", __FILE__, __LINE__, [&row] { generic_refused(row); });
            for (const Member &m : row.members)
                register_test(suite, code + "_member_" + m.key, __FILE__, __LINE__, [&row, &m] { generic_member(row, m); });
        }
        register_test(suite, code + "_hostile", __FILE__, __LINE__, [&row] { generic_hostile(row); });
        // A number intake's range is the handler's own: its silent-daemon cases are in the case files.
        if (exchange && (row.intake == "json" || row.intake == "none"))
            register_test(suite, code + "_silent_daemon", __FILE__, __LINE__, [&row] { generic_silent_daemon(row); });
    }
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    try {
        for (int i = 1; i + 1 < argc; i += 2) {
            const std::string option = argv[i];
            if (option == "--cases")
                register_case_file(argv[i + 1]);
            else if (option == "--generic")
                register_generic(argv[i + 1]);
            else
                throw CaseError("unknown option " + option);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "request_cases: %s\n", e.what());
        return 2;
    }
    const int rc = RUN_ALL_TESTS();
    return rc;
}
