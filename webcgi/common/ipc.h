// Exchange with the core daemon: one binary request over the daemon channel, a wait for the
// answer within the request's wait limit, and the callback that writes the HTTP answer. Handlers
// exchange through the kit (kit_exchange in kit.h), whose callback hands the running row's
// response, or one of its module's answers, to ipc_deliver_answer: it ignores null payloads,
// hands builders whole records (a payload shorter than one record comes zero-padded to one
// record, count 0), and drops answers that arrive after the waiter has given up, so that a process
// never writes a second answer.
#pragma once
#include <atomic>
#include <cstdint>
#include <json-c/json.h>

#include "request_row.h"

extern std::atomic<int> g_callback_done;

// The daemon channel's callback signature: (context, header words, payload).
typedef int (*cgi_ipc_callback)(void *context, const uint32_t *header, const void *payload);

int cgi_start_ipc(cgi_ipc_callback callback, int request_id, int payload_size, const void *payload,
                  int no_wait);
int cgi_stop_ipc();
// Wait limit of a request id in 40 ms ticks.
int cgi_ipc_wait_ticks(int request_id);

// Hands one daemon answer to `builder` (see AnswerBuilder in request_row.h): whole records, a
// payload shorter than one record zero-padded to one; sets g_callback_done when the builder says
// it answered. Answers arriving after the process has its answer are dropped.
int ipc_deliver_answer(int record_size, AnswerBuilder builder, const uint32_t *header, const void *payload);

// Sends a notice or a log record without waiting for an answer (cgi_start_ipc + cgi_stop_ipc).
void cgi_send_notice(int request_id, const void *payload, int payload_size);
// Sends the operation log record (request 3485).
struct LogRecord;
void cgi_send_log(const LogRecord *record);

int on_cgi_common_json_cb(int count, const void *payload);
int on_cgi_common_text_cb(int unused, int status, const char *data);
int on_cgi_get_value_by_json(const char *request, const char *key, int *out);
int on_cgi_get_int_from_json(json_object *object, const char *key, int *out);
int on_cgi_get_string_from_json(json_object *object, const char *key, char *buffer, int size);
