%cube(1);
* translate([5, 0, 0]) sphere(2);
% * x = 1;
union() { a(); *b(); }
