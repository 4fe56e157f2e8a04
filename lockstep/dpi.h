/* The DPI-C side of libsbst_cosim: the C API behind the functions that
 * lockstep/sbst_cosim.svh imports into a SystemVerilog testbench. The handle is
 * a chandle; 32-bit words travel as SystemVerilog int (their bit pattern).
 * A testbench normally uses hdl/sbst_lockstep.sv, which includes the .svh.
 * The types are those a DPI compiler gives the imports (string: const char*,
 * longint: long long), so this header and the compiler's own prototypes agree. */
#ifndef SBST_COSIM_DPI_H
#define SBST_COSIM_DPI_H

#ifdef __cplusplus
extern "C" {
#endif

/* image: an ELF file, or "" for the built-in image of the seed. NULL on
 * failure; sbst_cosim_dpi_error() then says why in one line. */
void* sbst_cosim_dpi_open(const char* image, long long seed, int skip_delay);
void sbst_cosim_dpi_close(void* handle);
/* 0 the commit agrees, 1 it does not (and every call after it), -1 a bad handle or register. */
int sbst_cosim_dpi_write(void* handle, int pc, int rd, int value);
int sbst_cosim_dpi_store(void* handle, int pc, int addr, int value);
/* The same from a 4-state simulation: *_x are the bits held as x or z (1:
 * unknown), enable_x non-zero when the write enable was; any unknown bit is
 * a mismatch (unknown-value), as sbst_cosim_write_x() has it. */
int sbst_cosim_dpi_write_x(void* handle, int pc, int rd, int value, int pc_x, int rd_x, int value_x, int enable_x);
int sbst_cosim_dpi_store_x(void* handle, int pc, int addr, int value, int pc_x, int addr_x, int value_x, int enable_x);
/* A store with its byte lanes (0: not compared), as sbst_cosim_store_lanes. */
int sbst_cosim_dpi_store_lanes(void* handle, int pc, int addr, int value, int lanes);
int sbst_cosim_dpi_finish(void* handle);
long long sbst_cosim_dpi_agreed(void* handle);
/* The text sbst diff prints for what was compared so far. */
const char* sbst_cosim_dpi_report(void* handle);
/* Where the check stands, as one line of JSON (sbst_cosim_result). */
const char* sbst_cosim_dpi_result(void* handle);
const char* sbst_cosim_dpi_error(void);

#ifdef __cplusplus
}
#endif

#endif
