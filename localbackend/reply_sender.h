#pragma once

#include <QByteArray>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// Writes large answers onto their sockets from a few threads of its own, each
// waiting on many sockets at once: the front end's thread never copies a year
// of invoices into the kernel itself, so the small answers of the other
// connections do not queue behind it, and a client that reads slowly holds up
// no thread. Each answer goes to the thread with the least still to write; on
// each, those about to end go first, then the others from the oldest.
class AnswerRoom;
struct AnswerBody;

class ReplySender
{
public:
    // An answer that makes no progress this long is given up.
    explicit ReplySender(int threads, int stallMs = 30000);
    // Drops what is still being sent; nothing more is called back.
    ~ReplySender();

    ReplySender(const ReplySender&) = delete;
    ReplySender& operator=(const ReplySender&) = delete;

    // Writes `head` then `body` on `fd`, a descriptor the sender owns from now
    // on and closes, and then calls `done` once, from a thread of the sender,
    // with whether they all went out. The body is shared, not copied, and its
    // buffers count in the answer budget until it is out; `room`, when given, is
    // kept as long and abandoned when the answer is given up.
    void send(int fd, QByteArray head, std::shared_ptr<const AnswerBody> body, std::function<void(bool)> done,
              std::shared_ptr<AnswerRoom> room = {});

private:
    class Lane;
    std::vector<std::unique_ptr<Lane>> m_lanes;
    std::atomic<unsigned> m_next{0};
};
