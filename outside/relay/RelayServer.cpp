#include "RelayServer.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Relay {

using RelayWire::Message;
using RelayWire::Type;

namespace {

void Log(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// The game server's computer players.
bool IsComputerPlayer(const std::string& name)
{
    static const QRegularExpression shape(QStringLiteral("^cpu\\d{1,6}$"));
    return shape.match(QString::fromStdString(name)).hasMatch();
}

constexpr int HostedTickMs = 100;  // ten pictures a second for a full-rate viewer
constexpr int ReducedEvery = 10;   // one a second otherwise

}  // namespace

QByteArray HostedPicture(const std::string& name, qint64 ms)
{
    QImage image(176, 144, QImage::Format_RGB32);
    const double t = static_cast<double>(ms) / 1000.0;
    const uint hash = qHash(QByteArray::fromStdString(name));
    const int hue = static_cast<int>((hash % 360 + static_cast<uint>(t * 20)) % 360);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 144);
    sky.setColorAt(0, QColor::fromHsv(hue, 120, 230));
    sky.setColorAt(1, QColor::fromHsv((hue + 60) % 360, 160, 120));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    // A face that drifts and nods, so that a viewer sees the picture is alive.
    const QPointF centre(88 + 40 * std::sin(t * 1.3), 74 + 10 * std::sin(t * 2.1));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(250, 214, 170));
    painter.drawEllipse(centre, 34, 40);
    painter.setBrush(QColor(60, 40, 30));
    painter.drawEllipse(centre + QPointF(-12, -8), 4, 5);
    painter.drawEllipse(centre + QPointF(12, -8), 4, 5);
    painter.setPen(QPen(QColor(150, 60, 50), 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(QRectF(centre.x() - 14, centre.y() + 2, 28, 18), 200 * 16, 140 * 16);
    painter.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 70);
    return jpeg;
}

RelayServer::RelayServer(RelayOptions options, QObject* parent)
    : QObject(parent),
      m_options(std::move(options)),
      m_gate(OpenPort::GateLimits{.maxLinks = m_options.maxLinks,
                                  .maxLinksPerAddress = m_options.maxLinksPerAddress,
                                  .entryLimitMs = m_options.loginLimitMs,
                                  .outputLimit = m_options.outputLimit}),
      m_hub([this](int id, const Message& m) { Send(id, m); }, [this](int id) { Drop(id); }),
      m_port(m_options.listen, OpenPort::PortServer::Events{
                                   .admit = [this](int id, const std::string& address) { return Admit(id, address); },
                                   .reading = {},
                                   .read = [this](int id, const QByteArray& bytes) { Read(id, bytes); },
                                   .lost = [this](int id) { Drop(id); },
                                   .log = Log,
                               })
{
    m_hub.SetHostedUser(IsComputerPlayer);
    connect(&m_hostedTimer, &QTimer::timeout, this, [this] { PaintHosted(); });
    m_hostedTimer.start(HostedTickMs);
    connect(&m_lateTimer, &QTimer::timeout, this, [this] { CloseLate(); });
    m_lateTimer.start(std::clamp<int>(static_cast<int>(m_options.loginLimitMs / 10), 10, 1000));
    m_clock.start();
}

RelayServer::~RelayServer() = default;

bool RelayServer::Listen(quint16 port)
{
    if (!m_port.Listen(port))
        return false;
    Log("quellor-relay listening on " + OpenPort::Endpoint(m_options.listen, m_port.Port()));
    return true;
}

std::optional<std::string> RelayServer::Admit(int id, const std::string& address)
{
    if (auto refusal = m_gate.Open(id, address, m_clock.elapsed()))
        return refusal;
    auto link = std::make_unique<Link>();
    link->address = address;
    m_links[id] = std::move(link);
    return std::nullopt;
}

void RelayServer::Read(int id, const QByteArray& bytes)
{
    const auto it = m_links.find(id);
    if (it == m_links.end())
        return;
    it->second->reader.Feed(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
    Handle(id);
}

void RelayServer::Handle(int id)
{
    const auto it = m_links.find(id);
    if (it == m_links.end())
        return;
    Link& link = *it->second;
    while (!link.checking) {
        const std::optional<Message> message = link.reader.Next();
        if (!message)
            break;
        if (message->type == Type::Login)
            m_gate.Entered(id);
        if (message->type == Type::Login && m_options.checkLogin) {
            link.checking = true;
            m_options.checkLogin(message->name, message->password,
                                 [this, id, login = *message](bool ok, const std::string& refusal) {
                                     LoggedIn(id, login, ok, refusal);
                                 });
            return;
        }
        if (message->type == Type::Login && m_options.accounts) {
            // The hash takes long enough to stall every picture if it ran here. Links are
            // never numbered twice, so the answer finds the link it was asked for, or none.
            link.checking = true;
            const Accounts::Book* book = &*m_options.accounts;
            m_port.CheckAside([book, login = *message] { return book->Check(login.name, login.password); },
                              [this, id, login = *message](bool ok) { LoggedIn(id, login, ok); });
            return;
        }
        if (message->type == Type::Login)
            Log("login of " + message->name);
        m_hub.Received(id, *message);
        if (!m_links.count(id))
            return;  // the hub dropped this link meanwhile
    }
    if (!link.checking && link.reader.Bad()) {
        Log("link " + std::to_string(id) + " sent what is not a relay message; dropped");
        Drop(id);
    }
}

void RelayServer::LoggedIn(int id, const Message& login, bool passwordOk, const std::string& refusal)
{
    const auto it = m_links.find(id);
    if (it == m_links.end())
        return;
    Link& link = *it->second;
    link.checking = false;
    if (!passwordOk) {
        Log("login of " + login.name + " from " + link.address + " refused: " + refusal);
        Message refused;
        refused.type = Type::LoginResult;
        Send(id, refused);
        m_port.HandOver(id);
        Drop(id);
        return;
    }
    Log("login of " + login.name);
    m_hub.Received(id, login);
    if (m_links.count(id))
        Handle(id);
}

void RelayServer::Drop(int id)
{
    const auto it = m_links.find(id);
    if (it == m_links.end())
        return;
    const long long pictures = it->second->picturesSent;
    m_gate.Close(id);
    m_links.erase(it);
    const std::string name = m_hub.NameOf(id);
    m_hub.Disconnected(id);
    if (!name.empty())
        Log(name + " left the relay; " + std::to_string(pictures) + " pictures reached it");
    m_port.Forget(id, true);
}

void RelayServer::Send(int id, const Message& message)
{
    const auto it = m_links.find(id);
    if (it == m_links.end())
        return;
    // A viewer that does not keep up loses pictures, never the relay its memory.
    if (message.type == Type::FrameArrived && m_port.Unsent(id) > MaxBacklog)
        return;
    if (message.type == Type::FrameArrived)
        ++it->second->picturesSent;
    const std::vector<uint8_t> bytes = RelayWire::Encode(message);
    m_port.Write(id, reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    // What is not a picture is never dropped; a link that lets it pile up is closed instead.
    if (m_gate.OverBound(m_port.Unsent(id))) {
        Log("link " + std::to_string(id) + " from " + it->second->address + " closed: its unsent output passed "
            + std::to_string(m_options.outputLimit) + " bytes");
        // Not at once: the hub may be in the middle of handing out this very message.
        QMetaObject::invokeMethod(this, [this, id] { Drop(id); }, Qt::QueuedConnection);
    }
}

void RelayServer::CloseLate()
{
    for (int id : m_gate.Late(m_clock.elapsed())) {
        Log("link " + std::to_string(id) + " from " + m_links[id]->address + " closed: no login within "
            + std::to_string(m_options.loginLimitMs) + " ms");
        Drop(id);
    }
}

void RelayServer::PaintHosted()
{
    ++m_hostedTick;
    for (const std::string& name : m_hub.HostedWatched()) {
        const bool full = m_hub.HostedWantsFull(name);
        if (!full && m_hostedTick % ReducedEvery != 0)
            continue;
        const QByteArray jpeg = HostedPicture(name, m_clock.elapsed());
        m_hub.SendAs(name, Type::FrameArrived, std::vector<uint8_t>(jpeg.begin(), jpeg.end()));
    }
}

}  // namespace Relay
