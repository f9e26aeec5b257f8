// The two operation codes of the CACHE instruction that the loader uses, for the assembler and for C++.
// Both act on the line of an address, and only if the primary cache holds it.
#pragma once

#define Hit_Invalidate_I 0x10
#define Hit_Writeback_Inv_D 0x15
