/*
 * Keeps many non-blocking TCP client sockets on one epoll set, and a single QSocketNotifier
 * watches that set's own descriptor, so Ready wakes once for any number of ready links. Open
 * starts a connect and waits for writability. Ready settles the connect, then reads and flushes.
 * Write queues bytes, and Flush sends them, asking for EPOLLOUT only while the kernel refuses
 * more. Links stay in m_links by id and are never erased, so an id stays valid after Close marks
 * it gone, and handlers may call Write or Close while Ready or Flush is running.
 */
#include "programs/quellor-load/EpollLinks.h"

#include <QSocketNotifier>
#include <QTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Load {

struct EpollLinks::Link {
    int id = 0;
    int fd = -1;
    Handlers handlers;
    bool connected = false;
    bool gone = false;
    // Mirrors the last mask given to epoll so Watch skips needless changes; it starts true because
    // Open registers EPOLLOUT.
    bool watchingOutput = false;
    std::string out;      // written, not yet taken by the kernel, from `outAt` on
    size_t outAt = 0;
};

EpollLinks::EpollLinks()
{
    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    if (m_epoll >= 0) {
        m_notifier = new QSocketNotifier(m_epoll, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { Ready(); });
    }
}

EpollLinks::~EpollLinks()
{
    for (auto& l : m_links)
        if (l->fd >= 0)
            ::close(l->fd);
    if (m_epoll >= 0)
        ::close(m_epoll);
}

int EpollLinks::Open(const std::string& host, int port, Handlers handlers, std::string& why)
{
    if (m_epoll < 0) {
        why = "no epoll set";
        return -1;
    }
    sockaddr_storage to{};
    socklen_t size = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&to);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&to);
    if (::inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<uint16_t>(port));
        size = sizeof *v4;
    } else if (::inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(port));
        size = sizeof *v6;
    } else {
        why = "not a numeric address: " + host;
        return -1;
    }
    const int fd = ::socket(to.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        why = std::string("no socket: ") + std::strerror(errno);
        return -1;
    }
    // A non-blocking connect normally returns -1 with EINPROGRESS; the outcome shows up later as
    // writability, and Ready reads it through SO_ERROR.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), size) != 0 && errno != EINPROGRESS) {
        why = std::string("cannot connect: ") + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    auto l = std::make_unique<Link>();
    // The id is the index in m_links, which is why records are kept after Close.
    l->id = static_cast<int>(m_links.size());
    l->fd = fd;
    l->handlers = std::move(handlers);
    epoll_event e{};
    e.events = EPOLLOUT;  // writable once connected
    e.data.u32 = static_cast<uint32_t>(l->id);
    if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &e) != 0) {
        why = std::string("cannot watch the link: ") + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    l->watchingOutput = true;
    m_links.push_back(std::move(l));
    return m_links.back()->id;
}

void EpollLinks::Write(int link, const char* data, size_t size)
{
    if (link < 0 || static_cast<size_t>(link) >= m_links.size())
        return;
    Link& l = *m_links[static_cast<size_t>(link)];
    if (l.gone)
        return;
    // Bytes are queued even before the connect completes; Ready flushes them once connected.
    l.out.append(data, size);
    if (l.connected)
        Flush(l);
}

void EpollLinks::Close(int link)
{
    if (link < 0 || static_cast<size_t>(link) >= m_links.size())
        return;
    Link& l = *m_links[static_cast<size_t>(link)];
    if (l.gone)
        return;
    l.gone = true;
    ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, l.fd, nullptr);
    ::close(l.fd);
    l.fd = -1;
    l.out.clear();
}

void EpollLinks::Watch(Link& l, bool output)
{
    if (l.gone || l.watchingOutput == output)
        return;
    epoll_event e{};
    e.events = EPOLLIN | EPOLLRDHUP | (output ? EPOLLOUT : 0u);
    e.data.u32 = static_cast<uint32_t>(l.id);
    ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, l.fd, &e);
    l.watchingOutput = output;
}

void EpollLinks::Flush(Link& l)
{
    while (!l.gone && l.outAt < l.out.size()) {
        // MSG_NOSIGNAL turns a send to a closed peer into an EPIPE error instead of a SIGPIPE.
        const ssize_t n = ::send(l.fd, l.out.data() + l.outAt, l.out.size() - l.outAt, MSG_NOSIGNAL);
        if (n > 0) {
            l.outAt += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // The kernel buffer is full: the unsent tail stays from outAt on, and epoll is asked for
        // writability so Ready calls Flush again.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            Watch(l, true);
            return;
        }
        // Told later, so that a writer never hears of the loss inside its own write.
        const int id = l.id;
        const std::string why = std::string("a write failed: ") + std::strerror(errno);
        QTimer::singleShot(0, this, [this, id, why] {
            // gone is checked again because the link may have been closed between the failed send
            // and this deferred call.
            if (!m_links[static_cast<size_t>(id)]->gone)
                Lose(*m_links[static_cast<size_t>(id)], why);
        });
        return;
    }
    l.out.clear();
    l.outAt = 0;
    // With everything sent, writability interest is dropped, since an empty-buffered socket would
    // otherwise report EPOLLOUT on every wait.
    Watch(l, false);
    if (l.handlers.drained)
        l.handlers.drained();
}

void EpollLinks::Lose(Link& l, const std::string& why)
{
    if (l.gone)
        return;
    // Close runs before the lost handler, so the handler finds the link already gone and its
    // writes are ignored.
    Close(l.id);
    if (l.handlers.lost)
        l.handlers.lost(why);
}

void EpollLinks::Ready()
{
    epoll_event events[256];
    // Up to 64 batches of 256 events are taken with a zero timeout. A batch shorter than 256 means
    // nothing more was pending, so the loop returns early, and the round limit keeps one call from
    // holding the event loop indefinitely.
    for (int round = 0; round < 64; ++round) {
        const int n = ::epoll_wait(m_epoll, events, 256, 0);
        for (int i = 0; i < n; ++i) {
            const uint32_t id = events[i].data.u32;
            if (id >= m_links.size())
                continue;
            Link& l = *m_links[id];
            if (l.gone)
                continue;
            const uint32_t what = events[i].events;
            if (!l.connected) {
                int error = 0;
                socklen_t size = sizeof error;
                ::getsockopt(l.fd, SOL_SOCKET, SO_ERROR, &error, &size);
                // SO_ERROR holds the outcome of the non-blocking connect; EPOLLERR or EPOLLHUP
                // with a zero error still fails, reported as ECONNREFUSED.
                if (error != 0 || (what & (EPOLLERR | EPOLLHUP))) {
                    Lose(l, std::string("cannot connect: ") + std::strerror(error ? error : ECONNREFUSED));
                    continue;
                }
                l.connected = true;
                // A play is one small write that waits for nothing else.
                const int one = 1;
                ::setsockopt(l.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                Watch(l, false);
                if (l.handlers.connected)
                    l.handlers.connected();
                // The connected handler may have queued bytes or closed the link, hence the check
                // before flushing.
                if (!l.gone && !l.out.empty())
                    Flush(l);
                continue;
            }
            // Hang-up and error flags also lead into recv, so the loop sees the 0 or error that
            // reports the loss.
            if (what & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) {
                char buffer[65536];
                for (;;) {
                    const ssize_t got = ::recv(l.fd, buffer, sizeof buffer, 0);
                    if (got > 0) {
                        if (l.handlers.read)
                            l.handlers.read(buffer, static_cast<size_t>(got));
                        // A read handler may close the link, and reading from the closed
                        // descriptor must stop here.
                        if (l.gone)
                            break;
                        continue;
                    }
                    if (got < 0 && errno == EINTR)
                        continue;
                    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                        break;
                    Lose(l, got == 0 ? "the server closed the link" : std::string("the link broke: ") + std::strerror(errno));
                    break;
                }
            }
            if (!l.gone && (what & EPOLLOUT))
                Flush(l);
        }
        if (n < 256)
            return;
    }
}

}  // namespace Load
