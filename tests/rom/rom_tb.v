// Loads a ROM image with $readmemh into a 32-bit memory of DEPTH words, as an
// RTL boot ROM would, and prints the words at the indices listed in a probe
// file (itself read with $readmemh, one index per line):
//   undefined <number of words the image left unset>
//   rom[<index>] = <word>
// Parameters come from the compiler: iverilog -P rom_tb.DEPTH=... -P rom_tb.PROBES=...
// Files come from plusargs: vvp a.out +rom=boot.hex +probes=probes.hex
module rom_tb;
  parameter DEPTH = 1;
  parameter PROBES = 1;

  reg [31:0] rom [0:DEPTH-1];
  reg [31:0] probe [0:PROBES-1];
  reg [8*4096-1:0] rom_file, probe_file;
  integer i, undefined;

  initial begin
    if (!$value$plusargs("rom=%s", rom_file) || !$value$plusargs("probes=%s", probe_file)) begin
      $display("usage: vvp a.out +rom=FILE +probes=FILE");
      $finish;
    end
    $readmemh(rom_file, rom);
    $readmemh(probe_file, probe);
    // A word the file never reached stays x: count them all.
    undefined = 0;
    for (i = 0; i < DEPTH; i = i + 1)
      if (^rom[i] === 1'bx) undefined = undefined + 1;
    $display("undefined %0d", undefined);
    for (i = 0; i < PROBES; i = i + 1)
      $display("rom[%0d] = %h", probe[i], rom[probe[i]]);
    $finish;
  end
endmodule
