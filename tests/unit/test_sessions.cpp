// Sessions: which right a session holds for each kind of row, and which cookie values may name a
// session file at all.
#include <gtest/gtest.h>

#include "session.h"

namespace {

constexpr Right kAccountRights[] = {Right::LiveView, Right::Camera,   Right::Playback, Right::Retrieve,
                                    Right::Event,    Right::Storage,  Right::Settings, Right::Status,
                                    Right::Shutdown, Right::SmartAnalysis};

// A session holding one account right passes the rows of that right (and the rows that need no
// right) and no other; Admin rows need type 0 whatever the rights.
TEST(SessionRights, EachRightOpensItsOwnRowsOnly)
{
    for (Right held : kAccountRights) {
        for (int32_t type : {0, 1}) {
            SessionRecord session{};
            session.type = type;
            session_grant(session, held);
            SCOPED_TRACE(static_cast<int>(held));
            for (Right asked : kAccountRights)
                EXPECT_EQ(session_has_right(session, asked), asked == held) << static_cast<int>(asked);
            EXPECT_TRUE(session_has_right(session, Right::Public));
            EXPECT_TRUE(session_has_right(session, Right::SignedIn));
            EXPECT_EQ(session_has_right(session, Right::Admin), type == 0);
        }
    }
}

TEST(SessionRights, OnlyOneAllowsARight)
{
    SessionRecord session{};
    for (int32_t value : {0, -1, 2}) {
        session.rights[0] = value; // remoteLiveView
        EXPECT_FALSE(session_has_right(session, Right::LiveView)) << value;
    }
}

TEST(SessionIds, OnlyThirtyTwoDigitsNameASession)
{
    const std::string digits(32, '4');
    EXPECT_TRUE(session_id_is_valid(digits));
    for (const std::string &bad : {std::string(), digits.substr(1), digits + "4", "../" + digits.substr(3),
                                   digits.substr(1) + "a", digits.substr(1) + "/", std::string(32, ' '),
                                   digits.substr(1) + std::string(1, '\0')})
        EXPECT_FALSE(session_id_is_valid(bad)) << bad;
    const std::string fresh = session_new_id();
    EXPECT_TRUE(session_id_is_valid(fresh));
    EXPECT_NE(fresh, session_new_id());
}

} // namespace
