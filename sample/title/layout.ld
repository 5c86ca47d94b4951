/* The title's image has the bounds of the game's. Whatever has no fixed address lies in the
   stretches in which the host knows none. */
ENTRY(xstart)

__image_begin = 0x82000000;
__image_end = __image_begin + 0x00DB0000;
__code_begin = 0x82160000;
__code_end = __code_begin + 0x0094A1BC;

SECTIONS {
  /* FIXED SECTIONS */

  .rodata 0x82080000 : {
    *(.rodata .rodata.* .sdata2 .sdata2.*)
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) .init_array))
    __init_array_end = .;
  }
  .text 0x82900000 : { *(.text .text.* .glink) }
  .data 0x82B00000 : { *(.data .data.* .sdata .sdata.* .got2 .got) }
  .bss : { *(.sbss .sbss.* .bss .bss.* COMMON) }

  /DISCARD/ : { *(.eh_frame .comment .note .note.* .gnu.attributes) }
}
