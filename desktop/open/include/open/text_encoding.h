// Text files in the encoding they were written in: UTF-8 when the bytes are
// valid UTF-8, else GB18030 (which reads GB2312 and GBK too) when they are
// valid there, else Latin-1, which takes any byte.
#pragma once

#include <QByteArray>
#include <QString>

namespace zindora::desktop {

[[nodiscard]] QString DecodeText(const QByteArray& Bytes);

}  // namespace zindora::desktop
