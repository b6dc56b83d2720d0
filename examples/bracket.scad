// A bracket: a base plate and a round boss joined by rounded seams, a bolt hole through
// both, a twisted fin standing on the plate, and the plate's outline as a drawing.
width = 40;
depth = 24;
thickness = 4;
hole = 3;

echo("bracket ", width, " x ", depth, ", bolt hole radius ", hole);

difference() {
  union(r = 2) {
    cube([width, depth, thickness], r = 1);
    translate([width / 2, depth / 2, 0]) cylinder(r = 8, h = 12);
    translate([7, depth / 2, thickness])
      linear_extrude(height = 14, twist = 90) square([5, 5], center = true);
  }
  translate([width / 2, depth / 2, -1]) cylinder(r = hole, h = 14);
}

// The plate's outline with the hole, for a laser cutter.
difference() {
  square([width, depth], r = 1);
  translate([width / 2, depth / 2]) circle(hole);
}
