#pragma once
// What the client knows of the machine: its name, memory and processor.
#include "platform/mfc/cstring.h"

namespace MachineInfo {

CString GetComputerName();

// Installed physical memory in GiB.
float GetTotalMemoryGB();

// The processor brand string: "Intel", "INTEL", "intel" or "Pentium" in it make an Intel
// processor; "AMD", "amd" or "Amd" an AMD one.
bool IsCpuIntel();

bool IsCpuAmd();

CString GetCpuBrand();

// Test hook: the brand the two tests read (empty: the processor's own).
void SetCpuBrandForTest(const CString& brand);

}  // namespace MachineInfo
