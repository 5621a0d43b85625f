/*
 * Maps a Windows virtual-key code to its X keysym name, by ranges first and then a few single
 * codes; anything else gives an empty name.
 */
#include "platform/keynames.h"

namespace zenrun {

QString keysymName(std::uint32_t vk) {
    // 0x70 gives "F1", 0x87 gives "F24".
    if (vk >= 0x70 && vk <= 0x87) return QStringLiteral("F%1").arg(vk - 0x70 + 1);
    // Upper-case letter codes give the lower-case keysym: 'A' (0x41) gives "a".
    if (vk >= 'A' && vk <= 'Z') return QString(QChar(static_cast<char16_t>(vk - 'A' + 'a')));
    if (vk >= '0' && vk <= '9') return QString(QChar(static_cast<char16_t>(vk)));
    // Keypad digits: 0x60 gives "KP_0", 0x69 "KP_9".
    if (vk >= 0x60 && vk <= 0x69) return QStringLiteral("KP_%1").arg(vk - 0x60);
    switch (vk) {
        case 0x13:
            return QStringLiteral("Pause");
        case 0x20:
            return QStringLiteral("space");
        case 0x21:
            return QStringLiteral("Prior");
        case 0x22:
            return QStringLiteral("Next");
        case 0x23:
            return QStringLiteral("End");
        case 0x24:
            return QStringLiteral("Home");
        case 0x2D:
            return QStringLiteral("Insert");
        case 0x2E:
            return QStringLiteral("Delete");
        default:
            return {};
    }
}

}  // namespace zenrun
