// The lock-step checker's DPI-C imports (libsbst_cosim). `include this file
// inside the module that checks the commits (hdl/sbst_lockstep.sv does) and
// link libsbst_cosim.a into the simulation:
//
//   $ verilator --binary ... +incdir+PREFIX/include/sbst tb.sv PREFIX/lib/libsbst_cosim.a
//
// Each call runs the reference core to its own next commit and compares.
// 0 the commit agrees, 1 it differs (the first divergence, and every call
// after it), -1 a null handle or a register out of range. Words are passed
// as int: their bit pattern.
`ifndef SBST_COSIM_SVH
`define SBST_COSIM_SVH

// image: an ELF file, or "" for the built-in image of the seed; skip_delay:
// what skip_delay_reg reads on the testbench's board. null on failure, with
// the reason in sbst_cosim_dpi_error().
import "DPI-C" function chandle sbst_cosim_dpi_open(input string image, input longint seed, input int skip_delay);
import "DPI-C" function string sbst_cosim_dpi_error();
import "DPI-C" function void sbst_cosim_dpi_close(input chandle handle);

// One commit: a register write (writes to $zero agree and are not counted) or a store.
import "DPI-C" function int sbst_cosim_dpi_write(input chandle handle, input int pc, input int rd, input int value);
import "DPI-C" function int sbst_cosim_dpi_store(input chandle handle, input int pc, input int addr, input int value);
import "DPI-C" function int sbst_cosim_dpi_store_lanes(input chandle handle, input int pc, input int addr, input int value,
                                                       input int lanes);

// The same from a 4-state simulation: *_x are the bits that were x or z
// (sbst_cosim_unknown_bits below gives them), enable_x non-zero when the
// write enable was. Any unknown bit is a mismatch, diagnosed unknown-value.
import "DPI-C" function int sbst_cosim_dpi_write_x(input chandle handle, input int pc, input int rd, input int value,
                                                   input int pc_x, input int rd_x, input int value_x, input int enable_x);
import "DPI-C" function int sbst_cosim_dpi_store_x(input chandle handle, input int pc, input int addr, input int value,
                                                   input int pc_x, input int addr_x, input int value_x, input int enable_x);

// The bits of v that are x or z, as 1s (a 2-state simulator has none). An
// int passes only 0 and 1 through DPI-C: x and z would arrive as 0.
function automatic int sbst_cosim_unknown_bits(input logic [31:0] v);
  int m = 0;
  for (int i = 0; i < 32; i++) m[i] = v[i] !== 1'b0 && v[i] !== 1'b1;
  return m;
endfunction

// The run is over on the testbench's side: 0 when the reference's run had
// ended too (test_finish or the exception spin loop), 1 when it goes on.
import "DPI-C" function int sbst_cosim_dpi_finish(input chandle handle);

// Commits that agreed so far, and the report as sbst diff prints it.
import "DPI-C" function longint sbst_cosim_dpi_agreed(input chandle handle);
import "DPI-C" function string sbst_cosim_dpi_report(input chandle handle);
// Where the check stands, as one line of JSON for a program to read.
import "DPI-C" function string sbst_cosim_dpi_result(input chandle handle);

`endif
