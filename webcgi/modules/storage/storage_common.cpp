// Storage module helpers shared by its families: the daemon exchange with the module's callback,
// answer writers and the operation log record.
#include <cstring>

#include "platform/lib/vkfs_log.h"
#include "storage.h"
#include "web_utils.h"

bool storage_exchange(int request_id, const void *payload, int size, StorageAnswer error_type)
{
    cgi_start_ipc(on_storage_ipc_callback, request_id, size, payload, 0);
    bool answered = g_callback_done != 0;
    if (!answered)
        cgi_error_to_webserver(error_type == StorageAnswer::Json ? CGI_JSON : CGI_TEXT);
    cgi_stop_ipc();
    return answered;
}

void storage_answer_text(const char *text)
{
    cgi_writeback_webserver(CGI_TEXT, text);
    g_callback_done = 1;
}

void storage_answer_json(json_object *object)
{
    json_answer(object);
    g_callback_done = 1;
}

int32_t payload_word(const void *payload, int index)
{
    int32_t word = 0;
    std::memcpy(&word, static_cast<const char *>(payload) + 4 * index, sizeof(word));
    return word;
}

int on_storage_result_text_cb(int count, const void *payload)
{
    storage_answer_text(payload_word(payload) == 0 ? "OK" : "Error");
    return 0;
}

int on_storage_result_json_cb(int count, const void *payload)
{
    JsonPtr answer(json_object_new_object());
    json_put_int(answer.get(), "result", payload_word(payload));
    storage_answer_json(answer.get());
    return 0;
}

void storage_send_log(int64_t sub_type, int parameter, int channel, int detail_code, const void *detail,
                      int detail_size)
{
    LogRecord record;
    cgi_init_log_info(&record);
    record.sub_type = sub_type;
    record.parameter = parameter;
    record.channel = channel;
    if (detail != nullptr)
        vkfs_log_pack_detail(&record, detail_code, detail, detail_size);
    cgi_send_log(&record);
}
