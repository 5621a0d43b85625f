#pragma once

// The running client's interface on the user's session bus, as both ends name it: the client
// that serves it and zenrun-cli that calls it.
namespace zenrun::clientbus {

inline constexpr char kService[] = "org.zenrun.Client1";
inline constexpr char kPath[] = "/org/zenrun/Client1";
inline constexpr char kInterface[] = "org.zenrun.Client1";

// Typed refusals; each carries the worded reason in the user's language.
inline constexpr char kErrorNotSignedIn[] = "org.zenrun.Client1.Error.NotSignedIn";
inline constexpr char kErrorBusy[] = "org.zenrun.Client1.Error.Busy";
inline constexpr char kErrorUnknownLine[] = "org.zenrun.Client1.Error.UnknownLine";
inline constexpr char kErrorUnknownArea[] = "org.zenrun.Client1.Error.UnknownArea";
inline constexpr char kErrorInvalidProtocol[] = "org.zenrun.Client1.Error.InvalidProtocol";

// Values of the State property.
inline constexpr char kStateSignedOut[] = "signed-out";
inline constexpr char kStateIdle[] = "idle";
inline constexpr char kStateConnecting[] = "connecting";
inline constexpr char kStateConnected[] = "connected";
inline constexpr char kStateDisconnecting[] = "disconnecting";

// Values of the Protocol property and of Connect's protocol ("" keeps the window's choice).
inline constexpr char kPptp[] = "pptp";
inline constexpr char kL2tp[] = "l2tp";

}  // namespace zenrun::clientbus
