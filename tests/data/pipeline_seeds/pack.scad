pack([30, 30], sep = 1) { circle(3); square([4, 5]); circle(2); }
unit("mm") cube(2);
