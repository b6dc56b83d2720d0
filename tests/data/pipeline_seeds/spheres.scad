union(r = 1) { sphere(3); translate([4, 0, 0]) sphere(2); translate([30, 0, 0]) sphere(1); }
