// Web resource table: maps request codes ("/6100", "/json", "/vb.htm") to handlers. Each handler
// module registers its request rows from a constructor before main() runs (WEBCGI_MODULE in
// request_row.h) and removes them from a destructor; the intake functions call DispatchWebReq
// once per process.
#pragma once

typedef int (*WebReqHandler)(const char *request);

struct WebReqEntry {
    char code[8]; // NUL-terminated, at most 7 characters
    WebReqHandler handler;
};

constexpr int MAX_WEBREQ_COUNT = 512;

int WebResRegister(const WebReqEntry *entries, int count);
int WebResUnregister(const WebReqEntry *entries, int count);
void DispatchWebReq(const char *code, const char *request);
// Number of used slots (for tests and diagnostics).
int WebResUsedCount();
