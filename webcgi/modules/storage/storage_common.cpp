// Storage module: the answer builders of the responses that carry one status word.
#include <cstring>

#include "storage.h"

int32_t payload_word(const DaemonAnswer &answer, int index)
{
    int32_t word = 0;
    std::memcpy(&word, static_cast<const char *>(answer.payload) + 4 * index, sizeof(word));
    return word;
}

bool on_storage_result_text_cb(const DaemonAnswer &answer)
{
    kit_answer_text(payload_word(answer) == 0 ? "OK" : "Error");
    return true;
}

bool on_storage_result_json_cb(const DaemonAnswer &answer)
{
    JsonPtr result(json_object_new_object());
    json_put_int(result.get(), "result", payload_word(answer));
    kit_answer_json(result.get());
    return true;
}
