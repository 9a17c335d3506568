#pragma once

#include <QString>
#include <QVariant>

namespace quorin::settings {

// The user's choices that outlive a run, in the platform's settings store (QSettings; on Linux
// ~/.config/Norvane/Norvane.conf). Only how the program looks and where it starts: what the
// amplifier is sent lives in the amplifier and in preset files, never here.

QVariant value(const QString &key, const QVariant &fallback = {});
void setValue(const QString &key, const QVariant &value);

// The folder a file dialog of `kind` ("presets", "eq", "measurements") opens in: the one the
// last file of that kind was picked in, while it exists; empty for none.
QString lastFolder(const QString &kind);
// Remembers the folder of `file` for dialogs of `kind`.
void rememberFolder(const QString &kind, const QString &file);

} // namespace quorin::settings
