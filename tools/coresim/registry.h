// The handler registry of recorder mode: the families' tables (coresim.h) resolved against the
// request rows of `webcgi --catalogue`, so that each request id has at most one answering
// handler, answers under the response id the row awaits, and has its observers in order.
#pragma once
#include <map>
#include <span>
#include <string>
#include <vector>

#include "coresim.h"

// What coresim needs of one request row.
struct CatalogueRow {
    std::string code;
    int request = 0;     // 0: the code sends no daemon request
    int response = 0;    // 0: sent without waiting
    int record_size = 0; // bytes of one record of the response
};

// The rows of a catalogue text (a JSON array); false when it is not one.
bool parse_catalogue(const std::string &text, std::vector<CatalogueRow> &rows);

struct RequestHandlers {
    CoreHandler answer = nullptr;
    std::string answered_by; // "<family> <key>", for messages
    int response_id = 0;
    int record_size = 0;     // 0: no row awaits this request
    std::vector<CoreHandler> observers;
};
using Registry = std::map<int, RequestHandlers>;

// Resolves every family's table against the rows into `registry`. Returns the faults, one
// message each (two answering handlers for one request id, a code without a row, a code whose
// row sends no request, an answer for a notice); coresim does not start with any.
std::vector<std::string> resolve_families(std::span<const CoreFamily *const> families,
                                          const std::vector<CatalogueRow> &rows, Registry &registry);

// The codes whose awaited request no handler answers.
std::vector<std::string> unanswered_codes(const Registry &registry, const std::vector<CatalogueRow> &rows);

// Runs the answering handler and then the observers of the request's id.
void dispatch_request(const Registry &registry, RecorderModel &model, CoreRequest &request);
