#pragma once
// What a misbehaving peer leaves in the out-parameter of a call that failed, for the doubles that play one: the
// receiver must neither read, keep nor release it.
//  - PoisonedUIConfig: an interface whose every use (AddRef and Release included) is counted, never an object.
//  - PoisonedText: a BSTR into memory that cannot be touched: reading it ends the process, and freeing it through
//    the task allocator (SysFreeString) is counted as a use.
//  - kPoisonedValue: a plain value no answer would give.
#include "IStandardUIConfig.h"

#include <windows.h>
#include <oleauto.h>

IStandardUIConfig* PoisonedUIConfig();
// How often anything in this process used a poisoned interface or freed a poisoned text since the last
// ForgetPoisonedUses (each run begins with one). Never anything but 0.
long PoisonedUses();
void ForgetPoisonedUses();

BSTR PoisonedText();

inline constexpr int kPoisonedValue = 0x5A5A5A5A;
