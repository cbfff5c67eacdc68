#pragma once
// Many TCP links of the load tool on one epoll set, which the event loop watches through a single
// notifier: a turn of the loop costs what is ready, not the number of links, as a poll over
// thousands of sockets would. Links are numbered; what is written and not taken by the kernel
// waits here until it is.
#include <QObject>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;

namespace Load {

class EpollLinks : public QObject {
public:
    struct Handlers {
        std::function<void()> connected;
        std::function<void(const char* bytes, size_t size)> read;
        std::function<void(const std::string& why)> lost;  // closed by the other end or broken
        std::function<void()> drained;                      // all that was written is with the kernel
    };

    EpollLinks();
    ~EpollLinks() override;

    // Starts connecting to the numeric address; -1 (and why) when it cannot even start.
    int Open(const std::string& host, int port, Handlers handlers, std::string& why);
    void Write(int link, const char* data, size_t size);
    // Ends the link at once; nothing more is heard of it.
    void Close(int link);

private:
    struct Link;
    void Ready();
    void Flush(Link& l);
    void Watch(Link& l, bool output);
    void Lose(Link& l, const std::string& why);

    int m_epoll = -1;
    QSocketNotifier* m_notifier = nullptr;
    std::vector<std::unique_ptr<Link>> m_links;  // by number
};

}  // namespace Load
