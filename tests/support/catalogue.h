// The request rows as the test programs read them: `webcgi --catalogue` parsed into plain rows,
// and the smallest JSON body that gets past a row's member checks.
//
//   for (const CatalogueRow &row : read_catalogue())
//       run_webcgi(box, CgiRequest::post_json(row.code, body_of(row)));
#pragma once
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

struct CatalogueMember {
    std::string key, type; // type: "int", "double", "text", "array" or "object"
    long long min = INT32_MIN, max = INT32_MAX;
    bool required = false;
};

// A daemon response that a row's module may receive besides the rows' own (say, the second answer
// of a format).
struct CatalogueAnswer {
    int response = 0;
    int record_size = 0;
};

struct CatalogueRow {
    std::string code, module, intake, right, answer, bad_body, absent_body, refused, no_answer;
    int request = 0, response = 0, record_size = 0, wait_ticks = 0;
    std::vector<CatalogueMember> members;
    std::vector<CatalogueAnswer> module_answers;
};

// Every row of build/bin/webcgi --catalogue, in registration order; throws when it cannot be read.
std::vector<CatalogueRow> read_catalogue();

// A value within the member's type and range.
std::string valid_value(const CatalogueMember &m);
// The JSON body of `row` with its required members at valid values (and `extra`, "key": value),
// leaving out the member `without`.
std::string body_of(const CatalogueRow &row, const std::string &without = "", const std::string &extra = "");
