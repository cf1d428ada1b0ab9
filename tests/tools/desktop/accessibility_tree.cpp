/*
 * Reads the AT-SPI accessibility tree of running applications over the accessibility bus, whose
 * address it gets from the session bus. AccessibilityTree opens a named connection to that bus
 * when built and drops it when destroyed. Every query is a blocking call through the local call
 * helper. application() matches a registry child to a process id through the bus daemon; name,
 * role, extents, isActive and children each read one node, and find and findAll walk the nodes
 * below a root depth first. Failed replies give empty or false results; only construction throws.
 */
#include "desktop/accessibility_tree.hpp"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <stdexcept>

namespace quorvel::testing {
namespace {

const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
// The destructor disconnects by this name, so the connection ends with the object.
const QString connectionName = QStringLiteral("quorvel-accessibility-tree");

// bus.call waits for the answer, which is either a reply or an error message; callers tell them
// apart by reply.type().
QDBusMessage call(QDBusConnection& bus, const QString& service, const QString& path,
                  const QString& interface, const QString& method,
                  const QList<QVariant>& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return bus.call(message);
}

// Throws when org.a11y.Bus is absent from the session bus or answers with an error. The address is
// the first reply argument.
QString accessibilityBusAddress() {
    QDBusConnection session = QDBusConnection::sessionBus();
    const QDBusMessage reply =
        call(session, QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
             QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        throw std::runtime_error("no accessibility bus: " + reply.errorMessage().toStdString());
    return reply.arguments().first().toString();
}

// Decodes an a(so) reply, one node per structure. An error reply or one without arguments gives an
// empty list, so a node whose GetChildren fails looks like a leaf.
std::vector<AccessibilityTree::Node> nodesOf(const QDBusMessage& reply) {
    std::vector<AccessibilityTree::Node> nodes;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return nodes;
    const auto argument = reply.arguments().first().value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QString service;
        QDBusObjectPath path;
        argument.beginStructure();
        argument >> service >> path;
        argument.endStructure();
        nodes.push_back({service, path.path()});
    }
    argument.endArray();
    return nodes;
}

}  // namespace

// accessibilityBusAddress runs in the member initializer, so a missing accessibility bus throws
// before any connection is tried.
AccessibilityTree::AccessibilityTree()
    : bus_(QDBusConnection::connectToBus(accessibilityBusAddress(), connectionName)) {
    if (!bus_.isConnected())
        throw std::runtime_error("cannot connect to the accessibility bus");
}

AccessibilityTree::~AccessibilityTree() {
    QDBusConnection::disconnectFromBus(connectionName);
}

// Only direct children of the registry root are candidates, and each costs one more call to the
// bus daemon. The first one whose connection's process id equals pid wins. Gives nullopt when none
// matches, for instance before the application has registered.
std::optional<AccessibilityTree::Node> AccessibilityTree::application(pid_t pid) {
    const auto applications = nodesOf(call(bus_, QStringLiteral("org.a11y.atspi.Registry"),
                                           QStringLiteral("/org/a11y/atspi/accessible/root"),
                                           accessibleInterface, QStringLiteral("GetChildren")));
    for (const Node& application : applications) {
        const QDBusMessage owner =
            call(bus_, QStringLiteral("org.freedesktop.DBus"),
                 QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
                 QStringLiteral("GetConnectionUnixProcessID"), {application.service});
        if (owner.type() == QDBusMessage::ReplyMessage && !owner.arguments().isEmpty() &&
            owner.arguments().first().toUInt() == static_cast<uint>(pid))
            return application;
    }
    return std::nullopt;
}

// The name arrives through Properties.Get wrapped in a variant. An error gives an empty string,
// which can still equal an empty objectName in find.
QString AccessibilityTree::name(const Node& node) {
    const QDBusMessage reply =
        call(bus_, node.service, node.path, QStringLiteral("org.freedesktop.DBus.Properties"),
             QStringLiteral("Get"), {accessibleInterface, QStringLiteral("Name")});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant().toString();
}

QString AccessibilityTree::role(const Node& node) {
    const QDBusMessage reply =
        call(bus_, node.service, node.path, accessibleInterface, QStringLiteral("GetRoleName"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().toString();
}

QRect AccessibilityTree::extents(const Node& node) {
    // Coordinate type 0: the screen.
    const QDBusMessage reply =
        call(bus_, node.service, node.path, QStringLiteral("org.a11y.atspi.Component"),
             QStringLiteral("GetExtents"), {QVariant::fromValue(0u)});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // The reply is an (iiii) structure read as x, y, width, height. An error reply gives an empty
    // QRect.
    const auto argument = reply.arguments().first().value<QDBusArgument>();
    int x = 0, y = 0, width = 0, height = 0;
    argument.beginStructure();
    argument >> x >> y >> width >> height;
    argument.endStructure();
    return {x, y, width, height};
}

std::vector<AccessibilityTree::Node> AccessibilityTree::children(const Node& node) {
    return nodesOf(
        call(bus_, node.service, node.path, accessibleInterface, QStringLiteral("GetChildren")));
}

bool AccessibilityTree::isActive(const Node& node) {
    const QDBusMessage reply =
        call(bus_, node.service, node.path, accessibleInterface, QStringLiteral("GetState"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // Two 32-bit words of state bits; ATSPI_STATE_ACTIVE is bit 1 of the first.
    const auto argument = reply.arguments().first().value<QDBusArgument>();
    std::vector<uint> words;
    argument.beginArray();
    while (!argument.atEnd()) {
        uint word = 0;
        argument >> word;
        words.push_back(word);
    }
    argument.endArray();
    // For example, a first word of 0x2 means active and 0x1 does not. An empty array counts as
    // inactive.
    return !words.empty() && (words.front() & (1u << 1)) != 0;
}

// Children are pushed in reverse, so the first child is popped next and the results come out in
// pre-order. A root with children A and B, where A has child C, is visited as root, A, C, B. Every
// visited node costs a GetChildren call, whether or not it matches.
std::vector<AccessibilityTree::Node> AccessibilityTree::findAll(
    const Node& root, const std::function<bool(const Node&)>& matches) {
    std::vector<Node> found;
    std::vector<Node> pending{root};
    while (!pending.empty()) {
        const Node node = pending.back();
        pending.pop_back();
        if (matches(node))
            found.push_back(node);
        auto below = children(node);
        // Depth first, in the children's order.
        pending.insert(pending.end(), below.rbegin(), below.rend());
    }
    return found;
}

// Uses the same walk but returns at the first match in pre-order, leaving the rest of the tree
// unread.
std::optional<AccessibilityTree::Node> AccessibilityTree::find(
    const Node& root, const std::function<bool(const Node&)>& matches) {
    std::vector<Node> pending{root};
    while (!pending.empty()) {
        const Node node = pending.back();
        pending.pop_back();
        if (matches(node))
            return node;
        auto below = children(node);
        pending.insert(pending.end(), below.rbegin(), below.rend());
    }
    return std::nullopt;
}

std::optional<AccessibilityTree::Node> AccessibilityTree::find(const Node& root,
                                                               const QString& roleName,
                                                               const QString& objectName) {
    // Because && short-circuits, the role is asked only for nodes whose name matches, so each node
    // costs one or two calls.
    return find(
        root, [&](const Node& node) { return name(node) == objectName && role(node) == roleName; });
}

}  // namespace quorvel::testing
