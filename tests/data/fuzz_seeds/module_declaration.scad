module ring(r, w = 1, f(x) = x + 1) {
  difference() { circle(r + w); circle(r); }
}
module m() cube(1);
