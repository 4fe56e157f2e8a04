module sbst_runtime;
  initial begin #1; $finish; end
endmodule
