// A JSON answer written as it is made, for answers too large to hold whole (every channel's
// records): the same bytes that building the tree with json-c and serialising it (json_answer)
// would give, json-c's spaced form, but written out through a small buffer while the handler
// walks its records, with no object per value and no text of the whole answer in memory. Also
// the quick way to the text of a large part of an answer (a schedule), json_prerendered_text.
//
//   JsonStream out;                       // writes the JSON content-type header
//   out.begin_array();
//   for (...) {
//       out.begin_object();
//       out.key("id").value(record.id);
//       out.key("area").begin_array();
//       ...
//       out.end_array().end_object();
//   }
//   out.end_array();                      // the destructor flushes what is left
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <json-c/json.h>

struct RecordField;

class JsonStream {
public:
    // Starts the answer on `out` (the CGI output when null) with the JSON content-type header.
    explicit JsonStream(FILE *out = nullptr);
    // Appends the JSON text to `*text` (no header): a part of an answer made the same way.
    explicit JsonStream(std::string *text);
    ~JsonStream();
    JsonStream(const JsonStream &) = delete;
    JsonStream &operator=(const JsonStream &) = delete;

    JsonStream &begin_object();
    JsonStream &end_object();
    JsonStream &begin_array();
    JsonStream &end_array();
    // The key of the next member of the open object.
    JsonStream &key(std::string_view name);
    JsonStream &value(int64_t number);
    JsonStream &value(std::string_view text);
    // A json-c value, printed as json-c prints it (null for none).
    JsonStream &value(json_object *tree);
    // The members of a record, as record_to_json adds them to an object (inside an open object).
    JsonStream &fields(std::span<const RecordField> fields, const void *record);
    // Writes out what is buffered.
    void flush();

private:
    void separate(); // before a value: ", " or " " inside a container
    void put(std::string_view bytes)
    {
        if (bytes.size() <= sizeof buffer_ - used_) {
            std::memcpy(buffer_ + used_, bytes.data(), bytes.size());
            used_ += bytes.size();
        } else {
            put_long(bytes);
        }
    }
    void put(char byte)
    {
        if (used_ == sizeof buffer_)
            write_out();
        buffer_[used_++] = byte;
    }
    void put_long(std::string_view bytes);
    void write_out();
    void put_escaped(std::string_view text);

    static constexpr int k_max_depth = 32;
    FILE *out_ = nullptr;
    std::string *text_ = nullptr;
    char buffer_[16384];
    size_t used_ = 0;
    // Per open container: whether it has a member yet; the top says whether a key was just written.
    bool has_member_[k_max_depth] = {};
    int depth_ = 0;
    bool after_key_ = false;
    // The written keys of the last field list (fields()).
    const RecordField *keyed_fields_ = nullptr;
    std::vector<std::string> key_texts_;
};
