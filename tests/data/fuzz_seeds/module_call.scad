cube(2);
cylinder(h = 5, r1 = 1, r2 = 2);
f(g(x) = x * x, 3);
translate([1, 0, 0]) sphere(1);
union() { a(); b(); }
c() {}
