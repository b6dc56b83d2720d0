shell(w = 0.5) sphere(4);
scale([1, 2, 0.5]) cylinder(r1 = 2, r2 = 1, h = 3);
