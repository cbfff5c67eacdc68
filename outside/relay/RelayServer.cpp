#include "RelayServer.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Relay {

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
      m_links(RelayLinkOptions{.maxLinks = m_options.maxLinks,
                               .maxLinksPerAddress = m_options.maxLinksPerAddress,
                               .loginLimitMs = m_options.loginLimitMs,
                               .outputLimit = m_options.outputLimit,
                               .backlog = MaxBacklog,
                               .accounts = std::move(m_options.accounts),
                               .checkLogin = std::move(m_options.checkLogin),
                               .hosted = IsComputerPlayer},
              Side()),
      m_port(m_options.listen, OpenPort::PortServer::Events{
                                   .admit = [this](int id, const std::string& address) { return m_links.Open(id, address); },
                                   .reading = [this](int id) { return m_links.Reading(id); },
                                   .readLimit = [this](int id) { return m_links.ReadLimit(id); },
                                   .read = [this](int id, const QByteArray& bytes) {
                                       m_links.Feed(id, bytes.constData(), static_cast<size_t>(bytes.size()));
                                   },
                                   .lost = [this](int id) { m_links.Lost(id); },
                                   .log = Log,
                               })
{
    m_clock.start();
    connect(&m_hostedTimer, &QTimer::timeout, this, [this] { PaintHosted(); });
    m_hostedTimer.start(HostedTickMs);
    connect(&m_lateTimer, &QTimer::timeout, this, [this] { m_links.CloseLate(); });
    m_lateTimer.start(std::clamp<int>(static_cast<int>(m_options.loginLimitMs / 10), 10, 1000));
}

RelayServer::~RelayServer() = default;

RelayLinkSide RelayServer::Side()
{
    return RelayLinkSide{
        .now = [this] { return static_cast<int64_t>(m_clock.elapsed()); },
        .write = [this](int id, const uint8_t* bytes, size_t size) {
            m_port.Write(id, reinterpret_cast<const char*>(bytes), static_cast<qint64>(size));
        },
        .handOver = [this](int id) { m_port.HandOver(id); },
        .unsent = [this](int id) { return m_port.Unsent(id); },
        .close = [this](int id, bool orderly) { m_port.Close(id, orderly); },
        .sweepLater = [this] { QMetaObject::invokeMethod(this, [this] { Sweep(); }, Qt::QueuedConnection); },
        .log = Log,
        .received = {},
        .checkAside = [this](std::function<bool()> check, std::function<void(bool)> done) {
            m_port.CheckAside(std::move(check), std::move(done));
        },
        .readAgain = [this](int id) { m_port.ReadAgain(id); },
    };
}

bool RelayServer::Listen(quint16 port)
{
    if (!m_port.Listen(port))
        return false;
    Log("quellor-relay listening on " + OpenPort::Endpoint(m_options.listen, m_port.Port()));
    return true;
}

void RelayServer::Sweep()
{
    for (int id : m_links.Sweep())
        m_port.Forget(id);
}

void RelayServer::PaintHosted()
{
    ++m_hostedTick;
    for (const std::string& name : m_links.HostedWatched()) {
        const bool full = m_links.HostedWantsFull(name);
        if (!full && m_hostedTick % ReducedEvery != 0)
            continue;
        const QByteArray jpeg = HostedPicture(name, m_clock.elapsed());
        m_links.SendAs(name, Type::FrameArrived, std::vector<uint8_t>(jpeg.begin(), jpeg.end()));
    }
}

}  // namespace Relay
