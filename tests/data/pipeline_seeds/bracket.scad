difference() {
  union(r = 2) {
    cube([40, 24, 4], r = 1);
    translate([20, 12, 0]) cylinder(r = 8, h = 12);
    translate([7, 12, 4]) linear_extrude(height = 14, twist = 90) square([5, 5], center = true);
  }
  translate([20, 12, -1]) cylinder(r = 3, h = 14);
}
difference() { square([40, 24], r = 1); translate([20, 12]) circle(3); }
