#pragma once
// Whether this Windows is 6.2 (Windows 8) or later. Asked once per library; the answer is kept.
bool IsWindows8OrLater() noexcept;
