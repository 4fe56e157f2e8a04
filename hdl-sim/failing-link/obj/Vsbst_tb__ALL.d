Vsbst_tb__ALL.o: Vsbst_tb__ALL.cpp /work/main/hdl/../cosim/dpi.h \
 Vsbst_tb.cpp Vsbst_tb.h /usr/share/verilator/include/verilated.h \
 /usr/share/verilator/include/verilatedos.h \
 /usr/share/verilator/include/verilated_config.h \
 /usr/share/verilator/include/verilated_types.h \
 /usr/share/verilator/include/verilated_funcs.h \
 /usr/share/verilator/include/vltstd/svdpi.h Vsbst_tb__Syms.h \
 Vsbst_tb___024root.h /usr/share/verilator/include/verilated_timing.h \
 /usr/share/verilator/include/verilated.h \
 /usr/share/verilator/include/verilated_dpi.h \
 /usr/share/verilator/include/verilated_sym_props.h \
 Vsbst_tb___024root__DepSet_hf15906a2__0.cpp \
 Vsbst_tb___024root__DepSet_h18d920c1__0.cpp Vsbst_tb__main.cpp \
 Vsbst_tb__Dpi.cpp Vsbst_tb__Dpi.h Vsbst_tb___024root__Slow.cpp \
 Vsbst_tb___024root__DepSet_hf15906a2__0__Slow.cpp \
 Vsbst_tb___024root__DepSet_h18d920c1__0__Slow.cpp Vsbst_tb__Syms.cpp
