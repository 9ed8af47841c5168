/*
 * Checks which streams receive a published event, that its text is handed out once, and that
 * closing the hub ends every wait. Each test builds its own hub, and the value from subscribe()
 * names the stream in next() and unsubscribe(). An empty string from next() means nothing was
 * pending, while nullopt means the hub is closed.
 */
#include "app/event_stream_hub.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace zindra {
namespace {

using std::chrono::milliseconds;

TEST(EventStreamHub, FramesAreOneLineOfCompactJsonEach) {
  EXPECT_EQ(eventStreamFrame("progress", Json{{"runId", "r1"}, {"message", "第一行\n第二行"}}),
            "event: progress\ndata: {\"runId\":\"r1\",\"message\":\"第一行\\n第二行\"}\n\n");
}

TEST(EventStreamHub, EveryOpenStreamGetsEachEventInOrderOnce) {
  EventStreamHub hub;
  auto early = hub.subscribe();
  hub.publish("progress", Json{{"n", 1}});
  auto late = hub.subscribe();
  hub.publish("progress", Json{{"n", 2}});

  std::string one = eventStreamFrame("progress", Json{{"n", 1}});
  std::string two = eventStreamFrame("progress", Json{{"n", 2}});
  EXPECT_EQ(hub.next(early, milliseconds(0)), one + two);
  EXPECT_EQ(hub.next(late, milliseconds(0)), two) << "a stream sees only what came after it opened";
  EXPECT_EQ(hub.next(early, milliseconds(0)), "") << "nothing is delivered twice";

  hub.unsubscribe(late);
  EXPECT_EQ(hub.subscriberCount(), 1u);
  hub.publish("progress", Json{{"n", 3}});
  EXPECT_EQ(hub.next(late, milliseconds(0)), "") << "a closed stream collects nothing";
}

TEST(EventStreamHub, ClosingWakesAWaitingStreamAndEndsEveryLaterWait) {
  EventStreamHub hub;
  auto stream = hub.subscribe();
  // The outer optional stays empty until the thread stores a result; the inner one is next()'s own
  // answer. That keeps a nullopt caused by close() apart from a wait that never returned.
  std::optional<std::optional<std::string>> woke;
  // Waits far longer than any test runs: only close() can end it.
  std::thread waiter([&] { woke = hub.next(stream, std::chrono::hours(1)); });
  hub.close();
  // Joining first makes it sound to read `woke`, which the other thread writes.
  waiter.join();
  ASSERT_TRUE(woke.has_value());
  EXPECT_EQ(*woke, std::nullopt);

  hub.publish("progress", Json{{"n", 1}});
  EXPECT_EQ(hub.next(stream, milliseconds(0)), std::nullopt);
  EXPECT_EQ(hub.next(hub.subscribe(), milliseconds(0)), std::nullopt);
}

}  // namespace
}  // namespace zindra
