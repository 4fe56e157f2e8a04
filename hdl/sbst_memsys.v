// sbst_memsys: an example memory system for the boot image, with the
// address decode the image needs and nothing else.
//
//   virtual address            goes to
//   0x80000000-0x9FFFFFFF      kseg0: physical = address & 0x1FFFFFFF
//   0xA0000000-0xBFFFFFFF      kseg1: physical = address & 0x1FFFFFFF
//   0xFFFFF000-0xFFFFFFFF      the board page (sbst_board), untranslated
//   anything else              error
//
//   physical address           device
//   0 .. 4*RAM_WORDS-1         data RAM (read, write, fetch), byte lanes
//   0x1FC00000 ..              boot ROM of ROM_WORDS words (read, fetch), from ROM_FILE
//   anything else              error
//
// A store to the ROM, a fetch from the board page and any access that
// reaches no device answer with err, so a runaway core takes a bus error
// instead of running on through whatever it finds.
//
// Two ports, as a five-stage core wants them: an instruction port and a
// data port, each answered in the cycle of its request (rdata and err are
// combinational); a store is done at the clock edge that ends its cycle.
// A load is a whole-word read whatever d_be says (4'b1111, 4'b0000 or the
// core's write strobes); d_be picks the lanes of a store.
// ROM word i is the word at 0xBFC00000 + 4*i, as sbst build writes boot.hex;
// words the file does not reach read 0. RAM starts at 0. A ROM file that
// does not load (missing, unreadable, no words) stops the simulation at
// time 0 with one line "sbst_memsys: ..." instead of running an empty ROM.
//
// The ROM file is the parameter ROM_FILE or +rom=PATH; skip_delay_reg reads
// SKIP_DELAY or +skip_delay=HEX (see sbst_board.v).
module sbst_memsys #(
  parameter        ROM_WORDS  = 262144,        // 1 MiB; the default image needs 105,620, the full suite 176,312
  parameter        RAM_WORDS  = 262144,        // 1 MiB
  parameter        ROM_FILE   = "boot.hex",
  parameter [31:0] SKIP_DELAY = 32'h00000001,
  parameter        LOG        = 1
) (
  input  wire        clk,
  input  wire        rst,

  input  wire        i_req,
  input  wire [31:0] i_addr,
  output wire [31:0] i_rdata,
  output wire        i_err,

  input  wire        d_req,
  input  wire        d_we,
  input  wire [3:0]  d_be,           // byte lanes of a store; loads read the whole word
  input  wire [31:0] d_addr,
  input  wire [31:0] d_wdata,
  output wire [31:0] d_rdata,
  output wire        d_err,

  output wire [31:0] indicator_mask,
  output wire [31:0] indicator_a,
  output wire [31:0] indicator_b,
  output wire [31:0] progress,
  output wire [31:0] done,
  output wire [4:0]  written,
  output wire [31:0] skip_delay
);
  localparam [31:0] ROM_BASE = 32'h1FC00000;

  reg [31:0] rom [0:ROM_WORDS-1];
  reg [31:0] ram [0:RAM_WORDS-1];
  reg [8*1024-1:0] rom_path;
  integer k;

  // What word 0 holds until the file is read: no instruction of the image
  // (nor any MIPS-I instruction: opcode 0x3F), so still there means not read.
  localparam [31:0] NOT_LOADED = 32'hFFFFFFFF;

  initial begin
    for (k = 0; k < ROM_WORDS; k = k + 1) rom[k] = 32'h0;
    for (k = 0; k < RAM_WORDS; k = k + 1) ram[k] = 32'h0;
    rom[0] = NOT_LOADED;
    if ($value$plusargs("rom=%s", rom_path)) begin
      $readmemh(rom_path, rom);
      if (rom[0] == NOT_LOADED) begin
        $display("sbst_memsys: %0s: the ROM file did not load (no words read)", rom_path);
        $finish;
      end
    end else begin
      $readmemh(ROM_FILE, rom);
      if (rom[0] == NOT_LOADED) begin
        $display("sbst_memsys: %0s: the ROM file did not load (no words read)", ROM_FILE);
        $finish;
      end
    end
  end

  // ---- decode: which device a virtual address reaches
  // (the functions look at some bits only, and an index only at its low bits)
  /* verilator lint_off UNUSEDSIGNAL */
  function is_kseg01;
    input [31:0] a;
    is_kseg01 = a[31:30] == 2'b10;
  endfunction
  function is_board;
    input [31:0] a;
    is_board = a[31:12] == 20'hFFFFF;
  endfunction
  function is_ram;
    input [31:0] a;
    is_ram = is_kseg01(a) && {3'b000, a[28:0]} < 4 * RAM_WORDS;
  endfunction
  function is_rom;
    input [31:0] a;
    is_rom = is_kseg01(a) && {3'b000, a[28:0]} - ROM_BASE < 4 * ROM_WORDS;
  endfunction

  // Word indices (only used where the decode says the device is there).
  wire [31:0] i_phys = {3'b000, i_addr[28:0]};
  wire [31:0] d_phys = {3'b000, d_addr[28:0]};
  wire [31:0] i_ram_ix = i_phys >> 2, d_ram_ix = d_phys >> 2;
  wire [31:0] i_rom_ix = (i_phys - ROM_BASE) >> 2, d_rom_ix = (d_phys - ROM_BASE) >> 2;
  /* verilator lint_on UNUSEDSIGNAL */

  // ---- instruction port
  wire i_ram = is_ram(i_addr), i_rom = is_rom(i_addr);
  assign i_rdata = i_ram ? ram[i_ram_ix] : i_rom ? rom[i_rom_ix] : 32'h0;
  assign i_err   = i_req && !i_ram && !i_rom;

  // ---- data port
  wire d_ram = is_ram(d_addr), d_rom = is_rom(d_addr), d_board = is_board(d_addr);
  wire [31:0] board_rdata;
  wire        board_err;
  assign d_rdata = d_ram ? ram[d_ram_ix] : d_rom ? rom[d_rom_ix] : d_board ? board_rdata : 32'h0;
  assign d_err   = d_req && (d_board ? board_err : !(d_ram || (d_rom && !d_we)));

  always @(posedge clk) begin
    if (d_req && d_we && d_ram) begin
      if (d_be[0]) ram[d_ram_ix][7:0]   <= d_wdata[7:0];
      if (d_be[1]) ram[d_ram_ix][15:8]  <= d_wdata[15:8];
      if (d_be[2]) ram[d_ram_ix][23:16] <= d_wdata[23:16];
      if (d_be[3]) ram[d_ram_ix][31:24] <= d_wdata[31:24];
    end
  end

  sbst_board #(.SKIP_DELAY(SKIP_DELAY), .LOG(LOG)) board (
    .clk(clk), .rst(rst),
    .sel(d_req && d_board), .we(d_we), .be(d_be), .offset(d_addr[11:0]), .wdata(d_wdata),
    .rdata(board_rdata), .err(board_err),
    .indicator_mask(indicator_mask), .indicator_a(indicator_a), .indicator_b(indicator_b),
    .progress(progress), .done(done), .written(written), .skip_delay(skip_delay)
  );
endmodule
