#pragma once

#include <QString>
#include <functional>

namespace zenrun {

// What the platform has to tell the user itself: the privileged service cannot be reached or
// does not answer, the system refused a change, or the service put the DNS servers back. The
// client's assembly decides the language and where the text goes (the status label); until then
// texts are English and go nowhere.
class ServiceNotices {
public:
    // The text in the user's language: English or the Chinese form.
    std::function<QString(const QString& english, const QString& chinese)> word;
    // Shows a text to the user.
    std::function<void(const QString& text)> show;
    // Shows news that is no failure (the DNS servers were put back); `show` where unset.
    std::function<void(const QString& text)> inform;
    // Set by a platform whose privileged services live in another process: asks whether that
    // process answers, and tells the user when it does not. Empty for the other platforms.
    std::function<bool()> probe;

    QString text(const QString& english, const QString& chinese) const {
        return word ? word(english, chinese) : english;
    }
    void tell(const QString& english, const QString& chinese) const {
        if (show) show(text(english, chinese));
    }
    void news(const QString& text) const {
        if (inform)
            inform(text);
        else if (show)
            show(text);
    }
};

}  // namespace zenrun
