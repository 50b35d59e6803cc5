// coresim's handler registry: family tables resolved against the request rows. A request id has
// at most one answering handler; a code must have a row that sends a request (and awaits an
// answer, to be answered); answers go under the row's response id; observers all run, in order.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "registry.h"

namespace {

// Checks how resolve_families builds a Registry from two handler families and the catalogue rows,
// and how dispatch_request then runs what was registered. Each test passes its handler lists to
// the resolve helper and gets back the fault texts, where an empty list means the families were
// accepted. The dispatch test sends requests and compares g_calls, which every handler appends its
// tag to, against the expected order. answer_a is the only handler here that adds a reply.
std::vector<std::string> g_calls;
void answer_a(RecorderModel &, CoreRequest &r) { g_calls.push_back("a"); r.answer("x", 1); }
void answer_b(RecorderModel &, CoreRequest &) { g_calls.push_back("b"); }
void observe_1(RecorderModel &, CoreRequest &) { g_calls.push_back("1"); }
void observe_2(RecorderModel &, CoreRequest &) { g_calls.push_back("2"); }

// As the tests read them, the fields are a code, the request id it sends, the response id awaited
// and a record size. /6101 sends 3435 but awaits nothing, /6070 sends nothing, and /6105 and /6207
// both send 3421.
const std::vector<CatalogueRow> k_rows = {
    {"/6100", 3433, 8433, 464}, {"/6101", 3435, 0, 0}, {"/6105", 3421, 8421, 4},
    {"/6207", 3421, 8421, 4},   {"/6070", 0, 0, 0},
};

std::vector<std::string> resolve(std::vector<FamilyHandler> first, std::vector<FamilyHandler> second, Registry &registry)
{
    // Static and reassigned by move on each call, so the handler tables stay alive after resolve
    // returns, while the families and list arrays are local.
    static std::vector<FamilyHandler> a, b;
    a = std::move(first);
    b = std::move(second);
    const CoreFamily families[] = {{"alpha", a}, {"beta", b}};
    const CoreFamily *list[] = {&families[0], &families[1]};
    return resolve_families(list, k_rows, registry);
}

TEST(CoresimRegistry, RefusesTwoAnswersForOneRequestIdHoweverTheyAreNamed)
{
    // Each case gives one request id two answering handlers: the same code twice, two codes that
    // send 3421, a code beside its raw id 3433, and one family answering 3424 twice. Each case
    // must yield exactly one fault.
    const struct {
        std::vector<FamilyHandler> first, second;
    } cases[] = {
        {{{Role::Answers, row("/6100"), answer_a}}, {{Role::Answers, row("/6100"), answer_b}}},
        {{{Role::Answers, row("/6105"), answer_a}}, {{Role::Answers, row("/6207"), answer_b}}}, // both send 3421
        {{{Role::Answers, row("/6100"), answer_a}}, {{Role::Answers, request(3433), answer_b}}},
        {{{Role::Answers, request(3424), answer_a}, {Role::Answers, request(3424), answer_b}}, {}},
    };
    for (const auto &c : cases) {
        // A fresh Registry per case, so no case sees handlers left by another.
        Registry registry;
        const std::vector<std::string> faults = resolve(c.first, c.second, registry);
        ASSERT_EQ(faults.size(), 1u);
        EXPECT_NE(faults[0].find("two handlers answer request"), std::string::npos) << faults[0];
    }
}

TEST(CoresimRegistry, RefusesCodesWithoutARequestAndAnswersToNotices)
{
    const struct {
        FamilyHandler entry;
        const char *fault;
    } cases[] = {
        {{Role::Answers, row("/9999"), answer_a}, "no request row"},
        {{Role::Observes, row("/6070"), observe_1}, "sends no daemon request"},
        {{Role::Answers, row("/6101"), answer_a}, "without waiting"},
    };
    for (const auto &c : cases) {
        Registry registry;
        const std::vector<std::string> faults = resolve({c.entry}, {}, registry);
        ASSERT_EQ(faults.size(), 1u) << c.fault;
        EXPECT_NE(faults[0].find(c.fault), std::string::npos) << faults[0];
    }
}

TEST(CoresimRegistry, AnswersUnderTheRowsResponseAndRunsEveryObserverInOrder)
{
    Registry registry;
    // Answering a bare request id with no row (3424) is accepted, and so is observing /6101, which
    // awaits nothing.
    ASSERT_TRUE(resolve({{Role::Answers, row("/6100"), answer_a}, {Role::Observes, row("/6101"), observe_1},
                         {Role::Answers, request(3424), answer_a}},
                        {{Role::Observes, request(3433), observe_2}, {Role::Observes, request(3435), observe_2}}, registry)
                    .empty());
    EXPECT_EQ(registry[3433].response_id, 8433);
    EXPECT_EQ(registry[3433].record_size, 464);
    EXPECT_EQ(registry[3424].response_id, 8424); // no row awaits it: request id + 5000
    EXPECT_EQ(registry[3424].record_size, 0);

    RecorderModel model;
    const struct {
        int id;
        std::vector<std::string> calls;
        size_t replies;
    } cases[] = {{3433, {"a", "2"}, 1}, {3435, {"1", "2"}, 0}, {3999, {}, 0}};
    for (const auto &c : cases) {
        g_calls.clear();
        CoreRequest request{c.id, 0, "", {}};
        dispatch_request(registry, model, request);
        EXPECT_EQ(g_calls, c.calls) << c.id;
        ASSERT_EQ(request.replies.size(), c.replies);
        if (c.replies) {
            // answer_a's one reply goes under the row's response id, 8433, not under the request
            // id.
            EXPECT_EQ(request.replies[0].first, 8433);
        }
    }
    // /6105 and /6207 await 3421, which nothing answers here.
    EXPECT_EQ(unanswered_codes(registry, k_rows), (std::vector<std::string>{"/6105", "/6207"}));
}

} // namespace
