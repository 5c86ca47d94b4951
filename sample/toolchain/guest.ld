/* Lays a guest program out as the game's executable is laid out. wrap_elf reads the four bounds.
   A program's own script may set __image_size, and define addresses, before it includes this. */
ENTRY(xstart)

SECTIONS {
  . = 0x82000000;
  __image_begin = .;
  .rodata : {
    KEEP(*(.rodata.fixed))
    *(.rodata .rodata.* .sdata2 .sdata2.*)
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) .init_array))
    __init_array_end = .;
  }

  . = 0x82160000;
  .text : {
    __code_begin = .;
    KEEP(*(.text.fixed))
    *(.text .text.* .glink)
    __code_end = .;
  }

  . = ALIGN(0x10000);
  .data : { *(.data .data.* .sdata .sdata.* .got2 .got) }
  .bss : { *(.sbss .sbss.* .bss .bss.* COMMON) }
  __image_end = DEFINED(__image_size) ? __image_begin + __image_size : ALIGN(0x10000);

  /DISCARD/ : { *(.eh_frame .comment .note .note.* .gnu.attributes) }
}
