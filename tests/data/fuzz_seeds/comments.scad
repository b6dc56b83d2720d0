// a comment
/* a block
   comment */

  x = 1; // trailing
