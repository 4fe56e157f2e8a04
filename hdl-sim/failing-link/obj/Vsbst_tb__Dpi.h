// Verilated -*- C++ -*-
// DESCRIPTION: Verilator output: Prototypes for DPI import and export functions.
//
// Verilator includes this file in all generated .cpp files that use DPI functions.
// Manually include this file where DPI .c import functions are declared to ensure
// the C functions match the expectations of the DPI imports.

#ifndef VERILATED_VSBST_TB__DPI_H_
#define VERILATED_VSBST_TB__DPI_H_  // guard

#include "svdpi.h"

#ifdef __cplusplus
extern "C" {
#endif


    // DPI IMPORTS
    // DPI import at /work/main/hdl/../cosim/sbst_cosim.svh:30:33
    extern long long sbst_cosim_dpi_agreed(void* handle);
    // DPI import at /work/main/hdl/../cosim/sbst_cosim.svh:19:30
    extern void sbst_cosim_dpi_close(void* handle);
    // DPI import at /work/main/hdl/../cosim/sbst_cosim.svh:18:32
    extern const char* sbst_cosim_dpi_error();
    // DPI import at /work/main/hdl/../cosim/sbst_cosim.svh:27:29
    extern int sbst_cosim_dpi_finish(void* handle);
    // DPI import at /work/main/hdl/../cosim/sbst_cosim.svh:17:33
    extern void* sbst_cosim_dpi_open(const char* image, long long seed, int skip_delay);
    // DPI import at /work/main/hdl/../cosim/sbst_cosim.svh:31:32
    extern const char* sbst_cosim_dpi_report(void* handle);
    // DPI import at /work/main/hdl/../cosim/sbst_cosim.svh:23:29
    extern int sbst_cosim_dpi_store(void* handle, int pc, int addr, int value);
    // DPI import at /work/main/hdl/../cosim/sbst_cosim.svh:22:29
    extern int sbst_cosim_dpi_write(void* handle, int pc, int rd, int value);

#ifdef __cplusplus
}
#endif

#endif  // guard
