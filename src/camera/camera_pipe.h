#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// The client of the webcam application's control pipe: one request, one
// reply, both one JSON object.

using PipeJson = nlohmann::ordered_json;

// The name the webcam application serves.
inline const QString kCameraPipeName = QStringLiteral("CameraControl_IPC_Server");
// How long a reply may take before the exchange counts as failed.
inline constexpr int kPipeReplyTimeoutMs = 5000;
// A reply is read in at most this many bytes.
inline constexpr int kPipeReplyMaxBytes = 2047;

// The compact JSON text of |value| in plain ASCII: every character below 32
// and above 127 inside strings is written as a \u escape.
std::string PipeJsonText(const PipeJson& value);

// The reply the client makes up itself when an exchange fails before the
// server answered: {"Status":"Fail,<reason>,Error code:<errno>"}.
PipeJson LocalFailureReply(const QString& reason, int errorNumber);

// Sends |request| to the local server |name| and returns its reply object.
// No server (or one that refuses): the local failure reply
// "Fail,PipeName not exist,Error code:" + errno (2 when nothing listens).
// No reply within |timeoutMs|: "Fail,No reply in <ms> ms,Error code:110".
// A failed write, a connection closed without a complete reply, or a reply
// that is not one JSON object: none. The reply is read up to its first
// zero byte and at most kPipeReplyMaxBytes long.
std::optional<PipeJson> CallCameraPipe(const QString& name, const PipeJson& request,
                                       int timeoutMs = kPipeReplyTimeoutMs);

// The reply's "Status" text, or none when it has no such string member.
std::optional<std::string> ReplyStatus(const PipeJson& reply);

// True for a status of "OK" or one that starts with "OK" ("OK, saved"); a
// failure text that merely contains the letters ("Fail: TOKEN expired") is
// not a success.
bool IsOkStatus(const std::string& status);

// Milliseconds of the system's monotonic clock (counted from boot), the
// clock of the server's "TickCount".
qint64 UptimeMs();
