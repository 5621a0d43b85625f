/*
 * Turns a refusal reason from the dial-up service into a message in the user's language, falling
 * back to the service's own text only when no listed reason applies.
 */
#include "vpn/dialreason.h"

#include "core/langtext.h"

namespace zenrun {

QString dialreasontext(Language language, RasReason reason, const QString& serviceText) {
    // Converts both UTF-8 literals and lets langtext pick the one for the current language.
    const auto say = [language](const char* english, const char* chinese) {
        return langtext(language, QString::fromUtf8(english), QString::fromUtf8(chinese));
    };
    // The package names stay as the package manager spells them.
    switch (reason) {
        case RasReason::NoKernelPpp:
            return say("this system has no kernel PPP support (module ppp_generic)",
                       "系统内核不支持PPP（模块ppp_generic）");
        case RasReason::NeedsRoot:
            return say("dial-up needs administrator rights, please run as root",
                       "拨号需要管理员权限，请以root身份运行");
        case RasReason::PppdMissing:
            return say("pppd is not installed (package ppp)", "未安装pppd（软件包ppp）");
        case RasReason::PptpMissing:
            return say("pptp is not installed (package pptp-linux)",
                       "未安装pptp（软件包pptp-linux）");
        case RasReason::Xl2tpdMissing:
            return say("xl2tpd is not installed (package xl2tpd)", "未安装xl2tpd（软件包xl2tpd）");
        case RasReason::RefusedValue:
            return say(
                "the line address, user name or password holds a character that cannot "
                "be dialled",
                "线路地址、用户名或密码含有无法拨号的字符");
        case RasReason::EntryUnwritable:
            return say("the dial-up entry could not be written", "无法写入拨号设置");
        case RasReason::EntryMissing:
            return say("the dial-up entry could not be read", "无法读取拨号设置");
        case RasReason::ProgramFailed:
            return say("the dial-up program could not be started", "拨号程序无法启动");
        // Every listed reason returns inside the switch, so Unknown, and any value not listed,
        // reaches the service-text fallback below.
        case RasReason::Unknown:
            break;
    }
    return serviceText;
}

}  // namespace zenrun
